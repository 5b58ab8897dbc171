import assert from "node:assert/strict";
import { copyFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { openAppPage, startTestServer, type TestServer } from "./server.js";

const LOGO = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../public/logo.png",
);

interface Reply {
  readonly status: number;
  readonly body: string;
}

describe("document UI on the host's test server", { timeout: 120_000 }, () => {
  let server: TestServer;
  let browser: Browser;

  before(async () => {
    server = await startTestServer();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  /** Opens the application page the way the test server hands it out, with the token. */
  /** The application, once it has said it is ready and listening. */
  function openApp(): Promise<Page> {
    return openAppPage(browser, server);
  }

  /** Calls a host command from the page without the bridge, with the headers given. */
  function post(
    page: Page,
    command: string,
    args: object,
    headers: Record<string, string>,
  ): Promise<Reply> {
    return page.evaluate(
      async ({ command, args, headers }) => {
        const response = await fetch(`/__ipc/${command}`, {
          method: "POST",
          headers: {
            "Content-Type": "application/json",
            "X-Quillory-Window": "main",
            ...headers,
          },
          body: JSON.stringify(args),
        });
        return { status: response.status, body: await response.text() };
      },
      { command, args, headers },
    );
  }

  it("boots to the application root and hides the token", async () => {
    const page = await openApp();
    assert.equal(await page.locator(".qy-boot").count(), 0);
    assert.equal(await page.title(), "Quillory");
    assert.ok(!page.url().includes(server.token), page.url());
    const logo = await page.evaluate(async () =>
      (await fetch("/logo.png")).headers.get("Content-Type"),
    );
    assert.equal(logo, "image/png");
    await page.close();
  });

  it("keeps the page on F5, Ctrl+R and Ctrl+Shift+R", async () => {
    const page = await openApp();
    await page.evaluate(() => {
      const seen: string[] = [];
      Reflect.set(window, "qyReloadKeysSeen", seen);
      document.addEventListener("keydown", (event) => {
        if (!["Control", "Shift"].includes(event.key)) {
          seen.push(
            `${event.key}:${event.defaultPrevented ? "cancelled" : "passed"}`,
          );
        }
      });
    });
    for (const key of ["F5", "Control+r", "Control+Shift+R"])
      await page.keyboard.press(key);
    // The list lives on the window, so it is gone if the page reloaded.
    const seen: unknown = await page.evaluate(() =>
      Reflect.get(window, "qyReloadKeysSeen"),
    );
    assert.deepEqual(seen, ["F5:cancelled", "r:cancelled", "R:cancelled"]);
    await page.close();
  });

  it("renders the ghost card of a dragged tab", async () => {
    const page = await browser.newPage();
    await page.goto(
      `${server.origin}index.html?ghost=1&title=Notes&dirty=1&bg=%23ff0000`,
    );
    const card = page.locator(".qy-tab.qy-ghost-card.active");
    await card.waitFor();
    assert.equal(
      await card.locator(".qy-tab-title .qy-tab-title-text").textContent(),
      "Notes",
    );
    assert.equal(await card.locator(".qy-tab-dot").count(), 1);
    assert.equal(
      await card.evaluate((el) => getComputedStyle(el).backgroundColor),
      "rgb(255, 0, 0)",
    );
    assert.equal(
      await page.evaluate(() => document.body.className),
      "qy-ghost",
    );
    assert.equal(await page.locator(".qy-app, .qy-boot").count(), 0);
    await page.close();
  });

  it("answers commands only when they carry the token", async () => {
    const page = await openApp();
    const answered = await post(
      page,
      "take_launch_path",
      {},
      { "X-Quillory-Token": server.token },
    );
    assert.equal(answered.status, 200);
    assert.equal(JSON.parse(answered.body), null);

    const refused: Record<string, string>[] = [
      {},
      { "X-Quillory-Token": "0".repeat(32) },
    ];
    for (const headers of refused) {
      assert.equal(
        (await post(page, "take_launch_path", {}, headers)).status,
        403,
      );
    }

    const unknown = await post(
      page,
      "no_such_command",
      {},
      { "X-Quillory-Token": server.token },
    );
    assert.notEqual(unknown.status, 200);
    assert.notEqual(unknown.body, "");
    await page.close();
  });

  it("delivers a host event to the application root", async () => {
    const page = await openApp();
    const failure = page.waitForEvent("console", (message) =>
      message.text().startsWith("Failed to open /tmp/quillory-e2e/plan.md"),
    );
    const sent = await post(
      page,
      "event_emit",
      {
        event: "quillory:open-file",
        payload: "/tmp/quillory-e2e/plan.md",
        target: "main",
      },
      { "X-Quillory-Token": server.token },
    );
    assert.equal(sent.status, 200);
    // The file does not exist: the host's error follows the path.
    assert.match(
      (await failure).text(),
      /^Failed to open \/tmp\/quillory-e2e\/plan\.md \S/,
    );
    await page.close();
  });

  it("serves local images under the asset route with the token only", async () => {
    const image = path.join(server.dataDir, "logo copy.png");
    await copyFile(LOGO, image);
    const page = await openApp();
    const result = await page.evaluate(
      async ({ image, token }) => {
        const base = `/__asset/${encodeURIComponent(image)}`;
        const picture = new Image();
        picture.src = `${base}?token=${token}`;
        await picture.decode();
        return {
          width: picture.naturalWidth,
          withoutToken: (await fetch(base)).status,
        };
      },
      { image, token: server.token },
    );
    assert.deepEqual(result, { width: 64, withoutToken: 403 });
    await page.close();
  });
});
