/**
 * The workspace in a real engine against the real host: the status bar's
 * counts while typing and selecting, the document zoom kept across a
 * restart, the sidebar's outline and its clicks, and the overlay scrollbars
 * (when they appear, waking and sleeping, dragging, and none left behind).
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

describe("the workspace", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  const servers: TestServer[] = [];

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-workspace-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    for (const server of servers) await server.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function start(configDir?: string) {
    const server = await startTestServer([], configDir ? { configDir } : {});
    servers.push(server);
    const page = await openAppPage(browser, server);
    await page.setViewportSize({ width: 1100, height: 700 });
    return { server, page };
  }

  /** Opens `text` as the note `name` in a fresh window. */
  async function openNote(name: string, text: string) {
    const file = path.join(dir, name);
    await writeFile(file, text);
    const { server, page } = await start();
    await postTestRoute(page, server, "emit", {
      event: "quillory:open-file",
      payload: file,
      target: "main",
    });
    await page.locator(".qy-tab.active", { hasText: name }).waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    return { page, file };
  }

  const counts = (page: Page) =>
    page.locator(".qy-statusbar .qy-status-counts");

  async function countsRead(page: Page, text: string) {
    await page.waitForFunction(
      (expected) =>
        document.querySelector(".qy-statusbar .qy-status-counts")
          ?.textContent === expected,
      text,
    );
  }

  it("counts words and characters while typing and selecting", async () => {
    const { page } = await start();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    assert.equal(await counts(page).textContent(), "0 words · 0 chars");
    await page.locator(".qy-editor-scroll[data-active] .cm-content").click();
    await page.keyboard.type("Hello brave 😀 world");
    await countsRead(page, "4 words · 20 chars");
    await page.keyboard.press("Enter");
    await page.keyboard.type("again");
    await countsRead(page, "5 words · 26 chars");
    await page.keyboard.press("Shift+Home");
    await countsRead(page, "1 of 5 words · 5 of 26 chars");
    await page.keyboard.press("Control+a");
    await countsRead(page, "5 of 5 words · 26 of 26 chars");
    await page.keyboard.press("Backspace");
    await countsRead(page, "0 words · 0 chars");
  });

  it("keeps the document zoom across a restart", async () => {
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await start(configDir);
    const { page } = first;
    await page.locator(".qy-editor-scroll[data-active] .cm-content").click();
    await page.keyboard.press("Control+Equal");
    await page.keyboard.press("Control+Equal");
    await page.waitForFunction(
      () =>
        document.querySelector(".qy-status-zoom-value")?.textContent === "140%",
    );
    const zoomOut = page.getByRole("button", { name: "Zoom out" });
    assert.equal(await zoomOut.isDisabled(), false);
    await page.waitForFunction(
      () =>
        document.documentElement.style.getPropertyValue("--qy-zoom") === "1.4",
    );
    // The session is written a moment after the change.
    let stored: unknown;
    for (let attempt = 0; attempt < 100 && stored !== 140; attempt += 1) {
      await page.waitForTimeout(100);
      const session = await readFile(
        path.join(configDir, "session.json"),
        "utf8",
      ).catch(() => "{}");
      stored = (JSON.parse(session) as { settings?: { zoom?: number } })
        .settings?.zoom;
    }
    assert.equal(stored, 140);
    await page.close();
    await first.server.stop();

    const second = await start(configDir);
    await second.page.waitForFunction(
      () =>
        document.querySelector(".qy-status-zoom-value")?.textContent ===
          "140%" &&
        document.documentElement.style.getPropertyValue("--qy-zoom") === "1.4",
    );
    await second.page.locator(".qy-status-zoom-value").dblclick();
    await second.page.waitForFunction(
      () =>
        document.documentElement.style.getPropertyValue("--qy-zoom") === "1",
    );
    await second.page.close();
  });

  it("outlines nested headings, skipping front matter, and goes to a heading", async () => {
    const note = [
      "---",
      "title: x",
      "# Not a heading",
      "---",
      "# Alpha",
      "text",
      "### Deep",
      "## Beta *bold*",
      "##",
      "# Gamma",
      "",
    ].join("\n");
    const { page } = await openNote("outline.md", note);
    await page.keyboard.press("Control+Shift+KeyL");
    const sidebar = page.getByRole("complementary", {
      name: "Document navigation",
    });
    await sidebar.getByRole("tab", { name: "Outline" }).waitFor();
    const items = sidebar.locator(".qy-outline-row");
    await page.waitForFunction(
      () => document.querySelectorAll(".qy-outline-row").length === 5,
    );
    const rows = await items.evaluateAll((elements) =>
      elements.map(
        (row) =>
          `${row.getAttribute("aria-level")}:${row.querySelector(".qy-outline-item")?.textContent}`,
      ),
    );
    assert.deepEqual(rows, [
      "1:Alpha",
      "2:Deep",
      "2:Beta bold",
      "2:(untitled)",
      "1:Gamma",
    ]);

    await sidebar.getByRole("button", { name: "Collapse Alpha" }).click();
    await page.waitForFunction(
      () => document.querySelectorAll(".qy-outline-row").length === 2,
    );
    await sidebar.getByRole("button", { name: "Expand Alpha" }).click();

    await sidebar.getByRole("button", { name: "Beta bold" }).click();
    await page.keyboard.type("!");
    await page.waitForFunction(() =>
      [
        ...document.querySelectorAll(".qy-editor-scroll[data-active] .cm-line"),
      ].some((line) => line.textContent?.includes("bold!")),
    );
    await page.close();
  });

  it("puts only the outline rows in view into the page, and reaches the last one by scrolling", async () => {
    const note = Array.from(
      { length: 3000 },
      (_, i) => `## Heading ${i + 1}\n\ntext\n`,
    ).join("\n");
    const { page } = await openNote("long-outline.md", note);
    await page.keyboard.press("Control+Shift+KeyL");
    const sidebar = page.getByRole("complementary", {
      name: "Document navigation",
    });
    await sidebar
      .getByRole("button", { name: "Heading 1", exact: true })
      .waitFor();
    const inPage = () =>
      page.evaluate(() => document.querySelectorAll(".qy-outline-row").length);
    assert.ok((await inPage()) < 100, `${await inPage()} rows in the page`);

    await page.evaluate(() => {
      const panel = document.querySelector(".qy-sidebar-panel")!;
      panel.scrollTop = panel.scrollHeight;
    });
    const last = sidebar.getByRole("button", {
      name: "Heading 3000",
      exact: true,
    });
    await last.click();
    assert.ok((await inPage()) < 100);
    await page.keyboard.type("!");
    await page.waitForFunction(() =>
      [
        ...document.querySelectorAll(".qy-editor-scroll[data-active] .cm-line"),
      ].some((line) => line.textContent?.includes("Heading 3000!")),
    );
    await page.close();
  });

  /** Adds a scrolling box with content `extra` px taller than the box; resolves with its id. */
  async function scrollBox(page: Page, id: string, extra: number, top = 120) {
    await page.evaluate(
      ({ id, extra, top }) => {
        const box = document.createElement("div");
        box.id = id;
        box.style.cssText = `position:fixed;left:300px;top:${top}px;width:200px;height:100px;overflow:auto;z-index:5;background:#eee`;
        const content = document.createElement("div");
        content.style.height = `${100 + extra}px`;
        box.append(content);
        document.body.append(box);
      },
      { id, extra, top },
    );
    // Discovery runs on the next frame; give it two.
    await page.evaluate(
      () =>
        new Promise((resolve) =>
          requestAnimationFrame(() => requestAnimationFrame(resolve)),
        ),
    );
  }

  /** The overlay bars laid against the right edge of `#id`. */
  function barsOf(page: Page, id: string) {
    return page.evaluate((id) => {
      const box = document.getElementById(id)?.getBoundingClientRect();
      return [...document.querySelectorAll<HTMLElement>(".qy-osb")]
        .filter((bar) => {
          const rect = bar.getBoundingClientRect();
          return (
            box !== undefined &&
            bar.style.display !== "none" &&
            Math.abs(rect.right - box.right) < 2 &&
            Math.abs(rect.top - box.top) < 2
          );
        })
        .map((bar) => bar.className);
    }, id);
  }

  it("stacks a bar one level above the pop-up or dialog it scrolls in", async () => {
    const { page } = await start();
    await page.evaluate(() => {
      const cases: [string, string, string][] = [
        ["plain", "", ""],
        ["menu", "qy-menu-pop", "2000"],
        ["dialog", "qy-dialog", ""],
        ["tooltip", "cm-tooltip", "300"],
      ];
      for (const [id, surface, zIndex] of cases) {
        const box = document.createElement("div");
        box.id = id;
        box.style.cssText =
          "position:fixed;left:10px;top:60px;width:120px;height:80px;overflow:auto";
        box.innerHTML = '<div style="height:400px"></div>';
        if (surface) {
          const pop = document.createElement("div");
          pop.className = surface;
          pop.style.cssText = `position:fixed;${zIndex ? `z-index:${zIndex}` : ""}`;
          pop.append(box);
          document.body.append(pop);
        } else document.body.append(box);
      }
    });
    // The bars appear within a few frames; read each one's layer then.
    const found = await page.waitForFunction(() => {
      const ids = ["plain", "menu", "dialog", "tooltip"];
      const bars = [
        ...document.querySelectorAll<HTMLElement>(".qy-osb"),
      ].filter(
        (bar) => bar.style.display !== "none" && bar.style.zIndex !== "",
      );
      const layers = bars.map((bar) => bar.style.zIndex).sort();
      return layers.length >= ids.length ? layers : null;
    });
    const layers = await found.jsonValue();
    // Plain box 50; tooltip at 300 → 301; dialog without a layer → 1001; menu at 2000 → 2001.
    assert.deepEqual(layers, ["1001", "2001", "301", "50"]);
    await page.close();
  });

  it("draws a bar from 2 px of overflow, wakes it on the wheel, drags it, and leaves none behind", async () => {
    const { page } = await start();
    await scrollBox(page, "one-px", 1, 120);
    await scrollBox(page, "two-px", 2, 260);
    assert.deepEqual(await barsOf(page, "one-px"), []);
    assert.deepEqual(await barsOf(page, "two-px"), ["qy-osb"]);

    await scrollBox(page, "tall", 900, 400);
    // The page notes when the box last scrolled and when its bar fell asleep.
    await page.evaluate(() => {
      const box = document.getElementById("tall") as HTMLElement;
      const times = { scrolled: 0, slept: 0 };
      (window as unknown as { barTimes: typeof times }).barTimes = times;
      box.addEventListener(
        "scroll",
        () => (times.scrolled = performance.now()),
      );
      new MutationObserver((records) => {
        for (const record of records) {
          const bar = record.target as HTMLElement;
          if (
            bar.classList.contains("qy-osb") &&
            !bar.classList.contains("awake")
          )
            times.slept ||= performance.now();
        }
      }).observe(document.body, {
        subtree: true,
        attributes: true,
        attributeFilter: ["class"],
        attributeOldValue: true,
      });
    });
    await page.mouse.move(400, 450);
    await page.mouse.wheel(0, 120);
    await page.waitForFunction(() =>
      [...document.querySelectorAll(".qy-osb")].some((bar) =>
        bar.classList.contains("awake"),
      ),
    );
    await page.mouse.move(330, 600);
    const times = await page.waitForFunction(
      () => {
        const times = (
          window as unknown as { barTimes: { scrolled: number; slept: number } }
        ).barTimes;
        return times.slept > 0 ? times : null;
      },
      undefined,
      { timeout: 10_000 },
    );
    const { scrolled, slept } = (await times.jsonValue()) as {
      scrolled: number;
      slept: number;
    };
    // About 1.5 s after the last scroll; a busy machine may add a little.
    assert.ok(
      slept - scrolled >= 1450 && slept - scrolled < 2500,
      `${slept - scrolled} ms`,
    );

    // Coming near the edge wakes it; the thumb dragged to the bottom scrolls to the very end.
    await page.mouse.move(495, 420);
    await page.locator(".qy-osb.awake").waitFor();
    // Over the bar it widens and shows its arrows; the thumb moves down to make room.
    await page.mouse.move(495, 450);
    const thumb = page.locator(".qy-osb.expanded .qy-osb-thumb");
    await thumb.waitFor();
    await page.waitForTimeout(200);
    const grip = await thumb.boundingBox();
    assert.ok(grip);
    await page.mouse.move(grip.x + grip.width / 2, grip.y + 5);
    await page.mouse.down();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + 400, { steps: 8 });
    await page.mouse.up();
    const scroll = await page.evaluate(() => {
      const box = document.getElementById("tall") as HTMLElement;
      return box.scrollHeight - box.clientHeight - box.scrollTop;
    });
    assert.equal(scroll, 0);

    // Pressing the track above the thumb pages up by 90 % of the view.
    await page.mouse.move(495, 420);
    await page.locator(".qy-osb.awake").waitFor();
    const before = await page.evaluate(
      () => (document.getElementById("tall") as HTMLElement).scrollTop,
    );
    await page.mouse.click(495, 440);
    const after = await page.evaluate(
      () => (document.getElementById("tall") as HTMLElement).scrollTop,
    );
    assert.equal(before - after, 90);

    await page.evaluate(() =>
      ["one-px", "two-px", "tall"].forEach((id) =>
        document.getElementById(id)?.remove(),
      ),
    );
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll(".qy-osb")].filter(
          (bar) =>
            (bar as HTMLElement).style.left !== "" &&
            Number.parseFloat((bar as HTMLElement).style.left) >= 280,
        ).length === 0,
    );
    await page.close();
  });

  it("gives a long note's editor a bar and drops it when the tab closes", async () => {
    const long = Array.from({ length: 200 }, (_, i) => `Line ${i}`).join(
      "\n\n",
    );
    const { page } = await openNote("long.md", long);
    const editorBars = () =>
      page.evaluate(() => document.querySelectorAll(".qy-osb").length);
    await page.mouse.move(500, 400);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction(() =>
      [...document.querySelectorAll(".qy-osb")].some((bar) =>
        bar.classList.contains("awake"),
      ),
    );
    const withNote = await editorBars();
    assert.ok(withNote >= 1);
    await page.locator(".qy-tab.active .qy-tab-close").click();
    await page.waitForFunction(
      (count) => document.querySelectorAll(".qy-osb").length < count,
      withNote,
    );
    await page.close();
  });
});
