/**
 * The title bar through the real host's test server: the window buttons and
 * the drag surfaces send the host's window commands, the maximise button
 * follows the window state the host reports, and Close goes through the
 * page's close handling.
 */
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

describe("title bar", { timeout: 180_000 }, () => {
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

  /** Records the host commands the page sends, in order. */
  function recordCommands(page: Page): string[] {
    const sent: string[] = [];
    page.on("request", (request) => {
      const { pathname } = new URL(request.url());
      if (pathname.startsWith("/__ipc/window_"))
        sent.push(pathname.slice("/__ipc/".length));
    });
    return sent;
  }

  async function until(check: () => boolean, what: string) {
    for (let i = 0; i < 100 && !check(); i++)
      await new Promise((resolve) => setTimeout(resolve, 50));
    assert.ok(check(), what);
  }

  async function centre(page: Page, selector: string) {
    const box = await page.locator(selector).first().boundingBox();
    assert.ok(box, `${selector} is laid out`);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }

  /** Presses the primary button on `selector`, moves it by `distance` pixels and lets go. */
  async function dragFrom(page: Page, selector: string, distance: number) {
    const { x, y } = await centre(page, selector);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + distance, y, { steps: 2 });
    await page.mouse.up();
  }

  it("is 40 px high with the icon, the tabs, the spacer and the window buttons in order", async () => {
    const page = await openAppPage(browser, server);
    const layout = await page.evaluate(() => {
      const bar = document.querySelector(".qy-titlebar")!;
      return {
        height: bar.getBoundingClientRect().height,
        parts: [...bar.children].map((child) => child.className),
        buttons: [...bar.querySelectorAll(".qy-win-btn")].map((button) => {
          const box = button.getBoundingClientRect();
          return [button.getAttribute("aria-label"), box.width, box.height];
        }),
        icons: bar.querySelectorAll(".qy-win-btn svg").length,
        gear: document.querySelector<HTMLButtonElement>(
          '.qy-ribbon [aria-label="Settings"]',
        )?.disabled,
      };
    });
    assert.deepEqual(layout, {
      height: 40,
      parts: ["qy-appicon", "qy-tabbar", "qy-title-spacer", "qy-win-controls"],
      buttons: [
        ["Minimize", 46, 40],
        ["Maximize", 46, 40],
        ["Close", 46, 40],
      ],
      icons: 3,
      gear: false,
    });
    await page.close();
  });

  it("sends the window commands and follows the reported maximise state", async () => {
    const page = await openAppPage(browser, server);
    const sent = recordCommands(page);

    await page.getByRole("button", { name: "Minimize" }).click();
    await until(() => sent.includes("window_minimize"), "minimise sent");

    await page.getByRole("button", { name: "Maximize" }).click();
    await until(() => sent.includes("window_toggle_maximize"), "maximise sent");
    // The host reports the resize that maximising brings; the page reads the state then.
    const status = await postTestRoute(page, server, "emit", {
      event: "quillory:resized",
      payload: { width: 1400, height: 1000 },
      target: "main",
    });
    assert.equal(status, 200);
    await page.getByRole("button", { name: "Restore" }).waitFor();

    sent.length = 0;
    // A press that barely moves, or one on a control, leaves the window alone.
    await dragFrom(page, ".qy-title-spacer", 2);
    await dragFrom(page, ".qy-tab", 40);
    await dragFrom(page, ".qy-appicon", 40);
    await dragFrom(page, ".qy-title-spacer", 40);
    await until(() => sent.includes("window_start_drag"), "drag started");
    assert.deepEqual(sent, ["window_start_drag"]);

    sent.length = 0;
    const spacer = await centre(page, ".qy-title-spacer");
    await page.mouse.dblclick(spacer.x, spacer.y);
    await until(
      () => sent.includes("window_toggle_maximize"),
      "double click toggles maximise",
    );
    await postTestRoute(page, server, "emit", {
      event: "quillory:resized",
      payload: { width: 1100, height: 760 },
      target: "main",
    });
    await page.getByRole("button", { name: "Maximize" }).waitFor();
    assert.deepEqual(
      sent.filter((name) => name !== "window_is_maximized"),
      ["window_toggle_maximize"],
    );

    await page.getByRole("button", { name: "Close", exact: true }).click();
    // A window with nothing unsaved closes once its close handling has run.
    await until(() => sent.includes("window_destroy"), "window destroyed");
    assert.deepEqual(sent.slice(-2), ["window_close", "window_destroy"]);
    await page.close();
  });
});
