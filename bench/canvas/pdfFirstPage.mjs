#!/usr/bin/env node
// Time to the first drawn page of a PDF canvas, in Debian's Chromium against
// the real host test server: from making the tab (its kept copy on disk, as
// after a restart) until the first page's bitmap is in the page, with the
// part spent reading the kept copy and the longest task meanwhile. PDFs of
// 20, 200 and 2,000 pages in interleaved rounds give the growth figure. Two
// references on the 2,000-page file in the same rounds: PDF.js alone in
// Node (open the document, then the first page and its drawing operations:
// the least a viewer built on it can do) and poppler's `pdftoppm` drawing
// the first page at 96 dpi. Median and range of the rounds.
// Every measure starts a fresh host, so no restored session or start-up
// tidying of kept copies touches it.
// Needs `npm run build` in ui/ and a host build (the test server embeds
// ui/dist). Usage: node bench/canvas/pdfFirstPage.mjs [rounds]
// (or through bench/canvas/run.mjs, which calls `run`).

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import {
  ROOT,
  interleave,
  launchChromium,
  loadApp,
  median,
  startServer,
} from "../lib/harness.mjs";

const requireUi = createRequire(path.join(ROOT, "ui/package.json"));
const { PDFDocument, StandardFonts } = requireUi("pdf-lib");

const SIZES = [20, 200, 2_000];
const LONG = SIZES.at(-1);
// The start-up tidy runs a second after the tab list is ready; the kept copy
// is written after it, as a copy kept by an earlier run would have survived it.
const START_UP_TIDY_MS = 1_500;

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

/** In the page: opens the canvas and resolves with the time to its first drawn page, the kept copy's read and the longest task. */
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
      if (!document.querySelector(".qy-pdf-base")) {
        requestAnimationFrame(check);
        return;
      }
      observer.disconnect();
      // Milestones after the start: the kept copy read, PDF.js's module and
      // its worker script loaded (0 when they came from the cache).
      const ended = (pattern) =>
        Math.max(
          0,
          ...performance
            .getEntriesByType("resource")
            .filter((e) => pattern.test(e.name) && e.startTime >= start)
            .map((e) => e.responseEnd - start),
        );
      resolve({
        ms: performance.now() - start,
        read: ended(/read_binary/),
        library: ended(/\/pdf-[^/]*\.js/),
        worker: ended(/pdf\.worker/),
        task: longest,
      });
    };
    check();
  });
}

/** PDF.js alone: open the document and get the first page's drawing operations. */
async function pdfjsFirstPage(lib, bytes) {
  const start = process.hrtime.bigint();
  const doc = await lib.getDocument({
    data: bytes.slice(),
    isEvalSupported: false,
    disableFontFace: true,
    standardFontDataUrl: path.join(
      path.dirname(requireUi.resolve("pdfjs-dist/package.json")),
      "standard_fonts/",
    ),
  }).promise;
  const page = await doc.getPage(1);
  await page.getOperatorList();
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  await doc.destroy();
  return ms;
}

const stats = (xs) =>
  `${median(xs).toFixed(0)} ms (${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)})`;

export async function run({ rounds = 5 } = {}) {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-pdf-"));
  const browser = await launchChromium();
  const lib = await import(
    pathToFileURL(requireUi.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href
  );
  try {
    const pdfs = {};
    for (const pages of SIZES) {
      const bytes = await makePdf(pages);
      pdfs[pages] = { bytes, id: sourceId(bytes) };
      console.log(`${pages}-page PDF: ${(bytes.length / 1e6).toFixed(2)} MB`);
    }
    const longPath = path.join(work, "long.pdf");
    writeFileSync(longPath, pdfs[LONG].bytes);

    const details = Object.fromEntries(
      SIZES.map((n) => [n, { read: [], library: [], worker: [], task: [] }]),
    );
    let serial = 0;
    const measure = async (variant) => {
      if (variant === "pdf.js") return pdfjsFirstPage(lib, pdfs[LONG].bytes);
      if (variant === "pdftoppm") {
        const start = process.hrtime.bigint();
        execFileSync("pdftoppm", [
          ..."-f 1 -l 1 -r 96 -png".split(" "),
          longPath,
          path.join(work, "first"),
        ]);
        return Number(process.hrtime.bigint() - start) / 1e6;
      }
      const pages = Number(variant);
      const home = path.join(work, `run${serial++}`);
      const server = await startServer(home);
      const page = await browser.newPage();
      try {
        await page.setViewportSize({ width: 1100, height: 760 });
        await loadApp(page, server.origin, server.token);
        await page.waitForTimeout(START_UP_TIDY_MS);
        const kept = path.join(home, "c", "pdf-sources");
        mkdirSync(kept, { recursive: true });
        writeFileSync(
          path.join(kept, `${pdfs[pages].id}.pdf`),
          pdfs[pages].bytes,
        );
        const result = await page.evaluate(
          firstPage,
          spec(pdfs[pages].id, pages),
        );
        for (const key of Object.keys(details[pages]))
          details[pages][key].push(result[key]);
        return result.ms;
      } finally {
        await page.close();
        server.child.kill();
      }
    };
    const figures = await interleave(
      [...SIZES.map(String), "pdf.js", "pdftoppm"],
      rounds,
      measure,
    );

    for (const pages of SIZES)
      console.log(
        `first page, ${pages} pages: ${stats(figures[pages])}; longest task ${stats(details[pages].task)}; ` +
          `kept copy read by ${stats(details[pages].read)}, PDF.js loaded by ${stats(details[pages].library)}, ` +
          `its worker script by ${stats(details[pages].worker)}`,
      );
    console.log(
      `PDF.js alone, document and first page of ${LONG}: ${stats(figures["pdf.js"])}`,
    );
    console.log(`pdftoppm, first page of ${LONG}: ${stats(figures.pdftoppm)}`);
    const [small] = SIZES;
    console.log(
      `growth ${LONG} vs ${small} pages: ${(median(figures[LONG]) / median(figures[small])).toFixed(2)}x; ` +
        `${LONG} pages less PDF.js alone: ${(median(figures[LONG]) - median(figures["pdf.js"])).toFixed(0)} ms`,
    );
  } finally {
    await browser.close();
    rmSync(work, { recursive: true, force: true });
  }
}

if (
  process.argv[1] &&
  path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)
) {
  await run({ rounds: Number(process.argv[2] ?? 5) });
}
