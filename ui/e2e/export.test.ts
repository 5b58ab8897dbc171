/**
 * File > Export As through the real host: each format is written where the
 * save dialog said, read back as a file (Word and RTF through LibreOffice),
 * the tab stays as it was, and a failed write or print is told in the
 * "Could not export" dialog with the host's text.
 */
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  loadAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

const run = promisify(execFile);

// A 2×2 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

const NOTE = [
  "# Field Notes",
  "Some **bold** text with é 中 😀.",
  "",
  "- first bullet",
  "- second bullet",
  "",
  "1. numbered step",
  "",
  "| Name | Qty |",
  "| --- | --- |",
  "| apple | 3 |",
  "",
  "![picture](pic.png)",
  "",
  "```mermaid",
  "graph TD",
  "  Start --> Finish",
  "```",
  "",
  "<script>alert(1)</script>",
  '<table><tr><td onclick="alert(2)">cell</td></tr></table>',
  "",
].join("\n");

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function fileAppears(file: string): Promise<void> {
  for (let attempt = 0; attempt < 600; attempt++) {
    if (
      await stat(file).then(
        (s) => s.size > 0,
        () => false,
      )
    )
      return;
    await wait(100);
  }
  assert.fail(`${file} was not written`);
}

/** The text LibreOffice reads from a document. */
async function officeText(file: string, out: string): Promise<string> {
  await run(
    "soffice",
    [
      "--headless",
      "--convert-to",
      "txt:Text (encoded):UTF8",
      "--outdir",
      out,
      file,
    ],
    { timeout: 120_000, env: { ...process.env, HOME: out } },
  );
  const name = path.basename(file).replace(/\.[^.]+$/, ".txt");
  return readFile(path.join(out, name), "utf8");
}

describe("export", { timeout: 600_000 }, () => {
  let dir: string;
  let note: string;
  let browser: Browser;
  let server: TestServer;
  let page: Page;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-export-"));
    note = path.join(dir, "Field Notes.md");
    await writeFile(note, NOTE);
    await writeFile(path.join(dir, "pic.png"), PNG);
    browser = await launchBrowser();
    server = await startTestServer();
    page = await browser.newPage();
    await page.addInitScript(() => {
      const calls: Array<[string, unknown]> = [];
      (window as unknown as { hostCalls: typeof calls }).hostCalls = calls;
      const original = window.fetch.bind(window);
      window.fetch = (input, init) => {
        const url = typeof input === "string" ? input : String(input);
        if (url.startsWith("/__ipc/"))
          calls.push([
            url.slice(7),
            typeof init?.body === "string" ? JSON.parse(init.body) : null,
          ]);
        return original(input, init);
      };
    });
    await loadAppPage(page, server);
    await postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: note,
      target: "main",
    });
    await page
      .locator(".qy-tab.active", { hasText: "Field Notes.md" })
      .waitFor();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** Runs File > Export As > `item`, the save dialog answering `target`. */
  async function exportAs(item: string, target: string) {
    assert.equal(
      await postTestRoute(page, server, "dialog-answers", [target]),
      200,
    );
    await page.locator('.qy-menu-top[data-title="File"]').click();
    await page.locator(".qy-menu-item", { hasText: "Export As" }).hover();
    await page
      .locator('.qy-menu[data-depth="1"] .qy-menu-item', { hasText: item })
      .click();
  }

  async function dismissMessage(): Promise<[string, string]> {
    const dialog = page.locator(".qy-message");
    const shown: [string, string] = [
      await dialog.locator("h2").innerText({ timeout: 60_000 }),
      await dialog.locator("p").innerText(),
    ];
    await dialog.getByRole("button", { name: "OK" }).click();
    await dialog.waitFor({ state: "detached" });
    return shown;
  }

  it("writes a standalone HTML page with its images inside and nothing of the note that runs", async () => {
    const target = path.join(dir, "out.html");
    await exportAs("HTML (.html)", target);
    await fileAppears(target);
    const html = await readFile(target, "utf8");
    assert.match(
      html,
      /^<!doctype html>\n<html><head><meta charset="utf-8"><title>Field Notes<\/title>/,
    );
    assert.match(
      html,
      /<img src="data:image\/png;base64,iVBOR[^"]*" alt="picture"/,
    );
    assert.match(
      html,
      /<img src="data:image\/png;base64,[^"]+" alt="Mermaid diagram"/,
    );
    assert.match(html, /<th>cell<\/th>/);
    assert.doesNotMatch(html, /<script/i);
    assert.doesNotMatch(html, /<[^>]*\son[a-z]+\s*=/i);
    // The tab is still the note, unchanged.
    await page
      .locator(".qy-tab.active", { hasText: "Field Notes.md" })
      .waitFor();
    assert.equal(await readFile(note, "utf8"), NOTE);
  });

  it("writes Word and RTF documents whose text LibreOffice reads, and the text as it is", async () => {
    const office = await mkdtemp(path.join(dir, "office-"));
    for (const [item, name] of [
      ["Word document (.docx)", "out.docx"],
      ["Rich Text Format (.rtf)", "out.rtf"],
    ] as const) {
      const target = path.join(dir, name);
      await exportAs(item, target);
      await fileAppears(target);
      const text = await officeText(target, office);
      for (const expected of [
        "Field Notes",
        "bold",
        "é 中 😀",
        "•",
        "first bullet",
        "numbered step",
        "apple",
      ])
        assert.ok(
          text.includes(expected),
          `${name} lacks ${expected}:\n${text}`,
        );
    }
    const target = path.join(dir, "out.txt");
    await exportAs("Plain text (.txt)", target);
    await fileAppears(target);
    assert.equal(await readFile(target, "utf8"), NOTE);
  });

  it("shows the exported file when asked, and prints from a frame that runs none of the user's snippets", async () => {
    await page.evaluate(() =>
      (
        window as unknown as {
          quilloryStore: { getState(): { setSettings(s: object): void } };
        }
      ).quilloryStore
        .getState()
        .setSettings({
          exportOpenFolder: true,
          exportHtmlHead:
            "<style>h1{color:rgb(1, 2, 3)}</style><script>parent.document.title='head ran'</script>",
          exportHtmlBody:
            '<p id="signature">Signed</p><img src="x" onerror="parent.document.title=\'body ran\'">',
        }),
    );
    const target = path.join(dir, "snippets.html");
    await exportAs("HTML (.html)", target);
    await fileAppears(target);
    const html = await readFile(target, "utf8");
    // The user's own snippets are theirs to add, as written.
    assert.ok(
      html.includes("<script>parent.document.title='head ran'</script></head>"),
    );
    assert.ok(html.includes('<p id="signature">Signed</p>'));
    await page.waitForFunction(
      (file) =>
        (
          window as unknown as { hostCalls: Array<[string, { path?: string }]> }
        ).hostCalls.some(
          ([command, args]) => command === "reveal_path" && args?.path === file,
        ),
      target,
    );

    const title = await page.title();
    await page.locator('.qy-menu-top[data-title="File"]').click();
    await page.locator(".qy-menu-item", { hasText: "Print…" }).click();
    const frame = page.locator("iframe.qy-print-frame");
    await frame.waitFor({ state: "attached" });
    assert.equal(
      await frame.getAttribute("sandbox"),
      "allow-same-origin allow-modals",
    );
    await page.waitForFunction(() => {
      const doc = document.querySelector<HTMLIFrameElement>(
        "iframe.qy-print-frame",
      )?.contentDocument;
      return (
        doc?.getElementById("signature") !== null &&
        doc?.querySelector("h1") !== null
      );
    });
    assert.equal(
      await page.evaluate(() => {
        const doc = document.querySelector<HTMLIFrameElement>(
          "iframe.qy-print-frame",
        )!.contentDocument!;
        return getComputedStyle(doc.querySelector("h1")!).color;
      }),
      "rgb(1, 2, 3)",
    );
    await page.waitForTimeout(1000);
    assert.equal(await page.title(), title);
    await page.evaluate(() =>
      (
        window as unknown as {
          quilloryStore: { getState(): { setSettings(s: object): void } };
        }
      ).quilloryStore
        .getState()
        .setSettings({
          exportOpenFolder: false,
          exportHtmlHead: "",
          exportHtmlBody: "",
        }),
    );
  });

  it("tells why an export failed, and leaves no print layout behind", async () => {
    await exportAs("HTML (.html)", "/proc/quillory-export.html");
    const [title, text] = await dismissMessage();
    assert.equal(title, "Could not export");
    assert.match(text, /quillory-export\.html/);

    // This host has no webview to print with: its refusal is shown as it is.
    await exportAs("PDF (.pdf)", path.join(dir, "out.pdf"));
    assert.deepEqual(await dismissMessage(), [
      "Could not export",
      "Printing needs the desktop program: the test server has no webview.",
    ]);
    assert.equal(
      await page.locator("#qy-print-root, #qy-print-style").count(),
      0,
    );
  });
});
