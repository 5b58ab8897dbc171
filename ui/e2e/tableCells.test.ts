/**
 * Inline Markdown drawn in table cells, in a real engine against the real
 * host: pictures beside the note load through the asset protocol, formulas
 * are drawn with KaTeX, and only allowed link targets become live links.
 */
import assert from "node:assert/strict";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { openFileInApp } from "./notes.js";
import { startTestServer, type TestServer } from "./server.js";

/** A 1 × 1 PNG. */
const DOT = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
  "base64",
);

describe("inline Markdown in table cells", { timeout: 180_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer | undefined;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-cells-"));
    browser = await launchBrowser();
    server = await startTestServer();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  it("loads local pictures, draws formulas and links only allowed targets", async () => {
    await mkdir(path.join(dir, "img"));
    await writeFile(path.join(dir, "img", "dot.png"), DOT);
    const absolute = path.join(dir, "img", "dot.png");
    const file = path.join(dir, "cells.md");
    await writeFile(
      file,
      [
        "Intro",
        "",
        "| Pictures | Formula | Links |",
        "|---|---|---|",
        `| ![near](img/dot.png) ![far](${absolute}) | $x^2$ | [bad](javascript&#58;alert(1)) [web](https://example.com/a) |`,
        "",
        "End",
      ].join("\n"),
    );
    const page = await openFileInApp(browser, server!, file);
    const cell = (c: number) =>
      page.locator(
        `.cm-table-wrap [data-table-row="1"][data-table-col="${c}"]`,
      );

    await cell(0).locator("img").nth(1).waitFor();
    await page.waitForFunction(
      () => {
        const images = document.querySelectorAll<HTMLImageElement>(
          '.cm-table-wrap [data-table-col="0"] img',
        );
        return (
          images.length === 2 &&
          [...images].every((image) => image.complete && image.naturalWidth > 0)
        );
      },
      undefined,
      { timeout: 20_000 },
    );

    await cell(1).locator(".katex").waitFor({ timeout: 20_000 });
    assert.equal(
      await cell(1).locator(".cm-math").getAttribute("data-source"),
      "$x^2$",
    );

    const links = await cell(2)
      .locator("a")
      .evaluateAll((anchors) => anchors.map((a) => a.getAttribute("href")));
    assert.deepEqual(links, ["https://example.com/a"]);
    assert.equal(await cell(2).locator("span", { hasText: "bad" }).count(), 1);
    await page.close();
  });
});
