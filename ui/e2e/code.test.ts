/**
 * Code in a real engine against the real host: fenced blocks with line
 * numbers, copy and extended lines, Mermaid diagrams (and hostile ones), and
 * code tabs with their minimap, word wrap and language change.
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  loadAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

interface StoreTab {
  id: string;
  lang?: string;
  path: string | null;
}

interface PageStore {
  getState(): {
    tabs: StoreTab[];
    activeId: string | null;
    setTabLang(id: string, lang: string): Promise<void>;
  };
}

describe("code blocks, diagrams and code tabs", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer | undefined;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-code-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** A page of the running host whose clipboard can be read. */
  async function newPage(server: TestServer): Promise<Page> {
    const context = await browser.newContext({
      permissions: ["clipboard-read", "clipboard-write"],
    });
    const page = await context.newPage();
    await loadAppPage(page, server);
    return page;
  }

  /** Writes `name` with `text` and opens it in a fresh page, as a later launch would. */
  async function open(
    name: string,
    text: string,
  ): Promise<{ page: Page; file: string }> {
    const file = path.join(dir, name);
    await writeFile(file, text);
    // A fresh host, so that no session of an earlier test comes back.
    await server?.stop();
    const host = await startTestServer();
    server = host;
    const page = await newPage(host);
    const status = await postTestRoute(page, host, "emit", {
      event: "quillory:open-file",
      payload: file,
      target: "main",
    });
    assert.equal(status, 200);
    await page.locator(".qy-tab.active", { hasText: name }).waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    return { page, file };
  }

  const lineTexts = (page: Page) =>
    page.locator(".qy-editor-scroll[data-active] .cm-line").allTextContents();

  const NOTE = [
    "Intro",
    "",
    "```python",
    "a = 1",
    "b = 2",
    "c = 3",
    "d = 4",
    "```",
    "",
    "End",
  ].join("\n");

  it("numbers block lines; pressing number 3 selects that whole line", async () => {
    const { page } = await open("numbers.md", NOTE);
    const third = page.locator('.cm-line[data-code-line="3"]');
    assert.equal(await third.textContent(), "c = 3");
    const box = await third.boundingBox();
    assert.ok(box);
    await page.mouse.move(box.x + 12, box.y + box.height / 2);
    await page.locator('.cm-code-number-hover[data-code-line="3"]').waitFor();
    await page.mouse.down();
    await page.mouse.up();
    await page.keyboard.type("X");
    assert.deepEqual((await lineTexts(page)).slice(2, 7), [
      "```python",
      "a = 1",
      "b = 2",
      "Xd = 4",
      "```",
    ]);
    await page.context().close();
  });

  it("copies exactly the body and shows the tick", async () => {
    const { page } = await open("copy.md", NOTE);
    await page.locator(".cm-code-first").hover();
    const copy = page.locator(".cm-code-copy");
    await copy.click();
    await page.locator(".cm-code-copy.cm-code-copied").waitFor();
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      "a = 1\nb = 2\nc = 3\nd = 4",
    );
    await page.context().close();
  });

  it("extends one block's lines, keeps it through typing above, and scrolls it sideways", async () => {
    const long = `x = "${"wide ".repeat(80)}"`;
    const text = `Top\n\n\`\`\`\n${long}\n\`\`\`\n\n\`\`\`\nother\n\`\`\`\n`;
    const { page } = await open("extend.md", text);
    const first = page.locator(".cm-line.cm-code-first").first();
    await first.hover();
    const toggle = first.locator(".cm-code-wrap");
    assert.equal(await toggle.getAttribute("title"), "Extend lines");
    await toggle.click();
    await page.locator(".cm-code-extended").waitFor();
    assert.equal(await page.locator(".cm-code-extended").count(), 1);
    assert.equal(
      await first.locator(".cm-code-wrap").getAttribute("aria-pressed"),
      "true",
    );
    await page.locator(".cm-line", { hasText: "Top" }).click();
    await page.keyboard.press("Home");
    await page.keyboard.type("More\n");
    assert.equal(await page.locator(".cm-code-extended").count(), 1);
    const lineHeight = await page
      .locator(".cm-line", { hasText: "other" })
      .evaluate((line) => line.getBoundingClientRect().height);
    const extendedHeight = await page
      .locator(".cm-code-extended")
      .evaluate((line) => line.getBoundingClientRect().height);
    // One long source line stays one line (plus its scroll bar), not many.
    assert.ok(
      extendedHeight < lineHeight * 2,
      `${extendedHeight} vs ${lineHeight}`,
    );
    await page.locator(".cm-code-scroll").evaluate((bar) => {
      bar.scrollLeft = 120;
    });
    await page.waitForFunction(() =>
      document
        .querySelector(".cm-code-extended")
        ?.classList.contains("cm-code-scrolled"),
    );
    const offset = await page
      .locator(".cm-code-extended")
      .evaluate((line) =>
        (line as HTMLElement).style.getPropertyValue("--code-scroll"),
      );
    assert.equal(offset.trim(), "120px");
    await page.context().close();
  });

  it("draws diagrams, tells syntax errors as text and opens the source on a press", async () => {
    const text = [
      "Top",
      "",
      "```mermaid",
      "flowchart TD",
      "  A[Start] --> B{Decision}",
      "```",
      "",
      "```mermaid",
      "flowchart TD",
      "  A -->",
      "```",
      "",
    ].join("\n");
    const { page } = await open("diagram.md", text);
    const diagrams = page.locator(".qy-mermaid");
    await diagrams.first().locator("svg").waitFor({ timeout: 60_000 });
    await page.locator(".qy-mermaid.qy-mermaid-error").waitFor();
    assert.match(
      (await page.locator(".qy-mermaid-error").textContent()) ?? "",
      /^Diagram error: \S/,
    );
    // A theme switch draws the diagram again, in the dark theme.
    const lightId = await diagrams.first().locator("svg").getAttribute("id");
    await page.evaluate(() => {
      document.documentElement.dataset.theme = "dark";
    });
    await page.waitForFunction((lightId) => {
      const svg = document.querySelector(".qy-mermaid svg");
      return svg !== null && svg.id !== lightId;
    }, lightId);
    await diagrams.first().click();
    await page
      .locator(".cm-line", { hasText: "A[Start] --> B{Decision}" })
      .waitFor();
    assert.equal(await page.locator(".qy-mermaid").count(), 1);
    await page.context().close();
  });

  it("leaves no handler, script link or HTML in hostile diagrams", async () => {
    const hostile = [
      [
        "flowchart LR",
        '  A["<img src=x onerror=alert(1)>"] --> B',
        '  click A href "javascript:alert(1)"',
      ],
      ["flowchart LR", "  A --> B", "  click B call alert(1)"],
      [
        '%%{init: {"securityLevel":"loose", "flowchart": {"htmlLabels": true}}}%%',
        "flowchart LR",
        '  A["<b onmouseover=alert(1)>bold</b>"] --> B',
        '  click A href "javascript:alert(2)"',
      ],
    ];
    const text = hostile
      .map((lines) => ["```mermaid", ...lines, "```"].join("\n"))
      .join("\n\n");
    const { page } = await open("hostile.md", `Top\n\n${text}\n`);
    await page.waitForFunction(
      () =>
        document.querySelectorAll(".qy-mermaid svg, .qy-mermaid-error")
          .length === 3,
      undefined,
      { timeout: 60_000 },
    );
    const findings = await page.evaluate(() => {
      const found: string[] = [];
      for (const element of document.querySelectorAll(".qy-mermaid *")) {
        for (const attribute of element.attributes) {
          if (/^on/i.test(attribute.name))
            found.push(`${element.tagName} ${attribute.name}`);
          if (/javascript:/i.test(attribute.value))
            found.push(
              `${element.tagName} ${attribute.name}=${attribute.value}`,
            );
        }
      }
      for (const object of document.querySelectorAll(
        ".qy-mermaid foreignObject",
      ))
        if (object.querySelector("*")) found.push("HTML in foreignObject");
      if (
        document.querySelector(
          ".qy-mermaid script, .qy-mermaid img, .qy-mermaid b",
        )
      )
        found.push("live HTML element");
      return found;
    });
    assert.deepEqual(findings, []);
    await page.context().close();
  });

  const pythonLines = (count: number) =>
    Array.from({ length: count }, (_, i) => `value_${i} = ${i}`).join("\n");

  it("offers fence languages with their icons while a fence is typed", async () => {
    const { page } = await open("fence.md", "Text\n");
    await page.keyboard.press("Control+End");
    await page.keyboard.type("```py");
    const list = page.locator(".cm-tooltip-autocomplete");
    await list.locator("img.qy-lang-icon").first().waitFor();
    const labels = await list.locator(".cm-completionLabel").allTextContents();
    assert.ok(labels.includes("python"), labels.join(","));
    assert.ok(labels.every((label) => label.startsWith("py")));
    await page.context().close();
  });

  it("opens a Python file as a code tab with a minimap past 20 lines, and completes its words", async () => {
    const { page } = await open("short.py", pythonLines(20));
    await page.locator(".qy-code .cm-lineNumbers").waitFor();
    assert.equal(await page.locator(".qy-minimap").count(), 0);
    await page.locator(".cm-line").last().click();
    await page.keyboard.press("End");
    await page.keyboard.type("\nifm");
    const list = page.locator(".cm-tooltip-autocomplete");
    await list.locator(".cm-completionLabel", { hasText: "ifmain" }).waitFor();
    await page.keyboard.press("Escape");
    await page.keyboard.type("\nvalue_1");
    await list
      .locator(".cm-completionLabel", { hasText: "value_19" })
      .waitFor();
    await page.context().close();

    const long = await open("long.py", pythonLines(21));
    await long.page.locator(".qy-minimap canvas").waitFor();
    await long.page.locator(".cm-line").last().click();
    await long.page.keyboard.press("End");
    await long.page.keyboard.press("Shift+Home");
    await long.page.keyboard.press("Backspace");
    await long.page.keyboard.press("Backspace");
    await long.page.locator(".qy-minimap").waitFor({ state: "detached" });
    await long.page.context().close();
  });

  it("keeps Alt+Z word wrap across a reload", async () => {
    const { page } = await open("wrap.py", `text = "${"long ".repeat(60)}"\n`);
    const content = page.locator(".qy-code .cm-content");
    await content.click();
    const wrapped = () =>
      content.evaluate((el) => el.classList.contains("cm-lineWrapping"));
    const before = await wrapped();
    await page.keyboard.press("Alt+z");
    assert.equal(await wrapped(), !before);
    // Let the session keep the open tab for the reloaded page.
    await page.waitForTimeout(1500);
    await page.reload();
    await page.locator(".qy-code .cm-content").waitFor();
    assert.equal(await wrapped(), !before);
    await page.keyboard.press("Alt+z");
    await page.context().close();
  });

  it("renames the file on a language change, and refuses when the new name exists", async () => {
    const { page, file } = await open("script.py", "print(1)\n");
    const changeTo = (lang: string) =>
      page.evaluate(async (lang) => {
        const store = (window as unknown as { quilloryStore: PageStore })
          .quilloryStore;
        const state = store.getState();
        await state.setTabLang(state.activeId ?? "", lang);
        const tab = store
          .getState()
          .tabs.find((open) => open.id === state.activeId);
        return { lang: tab?.lang, path: tab?.path };
      }, lang);
    const renamed = await changeTo("javascript");
    assert.deepEqual(renamed, {
      lang: "javascript",
      path: path.join(dir, "script.js"),
    });
    assert.equal(
      await readFile(path.join(dir, "script.js"), "utf8"),
      "print(1)\n",
    );
    await assert.rejects(readFile(file, "utf8"));

    await writeFile(path.join(dir, "script.rs"), "fn main() {}\n");
    const refused = await changeTo("rust");
    assert.deepEqual(refused, {
      lang: "javascript",
      path: path.join(dir, "script.js"),
    });
    assert.equal(
      await readFile(path.join(dir, "script.rs"), "utf8"),
      "fn main() {}\n",
    );
    assert.equal(
      await readFile(path.join(dir, "script.js"), "utf8"),
      "print(1)\n",
    );
    const refusal = page.locator(".qy-message");
    await refusal.waitFor();
    assert.equal(await refusal.count(), 1);
    assert.match(await refusal.innerText(), /Could not change language/);
    await page.context().close();
  });
});
