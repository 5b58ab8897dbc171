#!/usr/bin/env node
// Time to the first drawn page of a PDF canvas over a generated 2,000-page
// PDF, in Debian's Chromium against the real host test server: from making
// the tab (its kept copy already on disk) until the first page's bitmap is
// in the page, with the longest task meanwhile. Set against, in the same
// interleaved rounds, a 2-page PDF opened the same way (the growth figure)
// and poppler's `pdftoppm` drawing the first page of the same 2,000-page file
// at 96 dpi (a native reader's reference). Median and range of the rounds.
// Needs `npm run build` in ui/ and a host build (the test server embeds
// ui/dist). Usage: node bench/canvas/pdfFirstPage.mjs [rounds]
// (or through bench/canvas/run.mjs, which calls `run`).

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  mkdirSync,
  mkdtempSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  ROOT,
  launchChromium,
  loadApp,
  median,
  startServer,
} from "../lib/harness.mjs";

const { PDFDocument, StandardFonts } = createRequire(
  path.join(ROOT, "ui/package.json"),
)("pdf-lib");

const LONG = 2_000;
const SHORT = 2;

async function makePdf(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < pages; i++) {
    const page = doc.addPage([612, 792]);
    page.drawText(`Page ${i + 1} of ${pages}`, {
      x: 72,
      y: 700,
      size: 24,
      font,
    });
    page.drawRectangle({
      x: 72,
      y: 200 + (i % 300),
      width: 200,
      height: 100,
      borderWidth: 2,
    });
  }
  return doc.save();
}

const sourceId = (bytes) =>
  createHash("sha256").update(bytes).digest("hex").slice(0, 32);

function keep(configDir, bytes) {
  const dir = path.join(configDir, "pdf-sources");
  mkdirSync(dir, { recursive: true });
  const id = sourceId(bytes);
  writeFileSync(path.join(dir, `${id}.pdf`), bytes);
  return id;
}

/** In the page: opens the canvas and resolves with the time to its first drawn page and the longest task. */
function firstPage(spec) {
  return new Promise((resolve) => {
    let longest = 0;
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        longest = Math.max(longest, entry.duration);
    });
    observer.observe({ entryTypes: ["longtask"] });
    const start = performance.now();
    window.quilloryStore.getState().newCanvasTab(spec);
    const check = () => {
      if (document.querySelector(".qy-pdf-base")) {
        observer.disconnect();
        resolve({ ms: performance.now() - start, task: longest });
      } else requestAnimationFrame(check);
    };
    check();
  });
}

const spec = (id, pages) => ({
  bg: "pdf",
  pages,
  w: 816,
  h: 1056,
  pdf: {
    id,
    pages,
    sizes: Array.from({ length: pages }, () => ({ w: 816, h: 1056 })),
    locked: false,
  },
});

const stats = (xs) =>
  `${median(xs).toFixed(0)} ms (${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)})`;

export async function run({ rounds = 5 } = {}) {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-pdf-"));
  const server = await startServer(work);
  const browser = await launchChromium();
  try {
    const long = await makePdf(LONG);
    const short = await makePdf(SHORT);
    const longPath = path.join(work, "long.pdf");
    writeFileSync(longPath, long);
    const ids = {
      long: keep(path.join(work, "c"), long),
      short: keep(path.join(work, "c"), short),
    };
    console.log(
      `${LONG}-page PDF: ${(statSync(longPath).size / 1e6).toFixed(1)} MB`,
    );
    const figures = {
      long: [],
      short: [],
      longTask: [],
      shortTask: [],
      pdftoppm: [],
    };
    for (let round = 0; round < rounds; round++) {
      for (const name of round % 2 ? ["short", "long"] : ["long", "short"]) {
        const page = await browser.newPage();
        await page.setViewportSize({ width: 1100, height: 760 });
        await loadApp(page, server.origin, server.token);
        const result = await page.evaluate(
          firstPage,
          spec(ids[name], name === "long" ? LONG : SHORT),
        );
        console.log(`  round ${round + 1}, ${name}: ${result.ms.toFixed(0)} ms`);
        figures[name].push(result.ms);
        figures[`${name}Task`].push(result.task);
        await page.close();
      }
      const start = process.hrtime.bigint();
      execFileSync("pdftoppm", [
        "-f",
        "1",
        "-l",
        "1",
        "-r",
        "96",
        "-png",
        longPath,
        path.join(work, "first"),
      ]);
      figures.pdftoppm.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    console.log(
      `first page, ${LONG} pages: ${stats(figures.long)}, longest task ${stats(figures.longTask)}`,
    );
    console.log(
      `first page, ${SHORT} pages: ${stats(figures.short)}, longest task ${stats(figures.shortTask)}`,
    );
    console.log(`pdftoppm, first page of ${LONG}: ${stats(figures.pdftoppm)}`);
    console.log(
      `growth ${LONG} vs ${SHORT} pages: ${(median(figures.long) / median(figures.short)).toFixed(2)}x; ` +
        `against pdftoppm: ${(median(figures.long) / median(figures.pdftoppm)).toFixed(2)}x`,
    );
  } finally {
    await browser.close();
    server.child.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

if (
  process.argv[1] &&
  path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)
) {
  await run({ rounds: Number(process.argv[2] ?? 5) });
}
