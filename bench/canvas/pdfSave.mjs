#!/usr/bin/env node
// Saving an annotated PDF: a generated 200-page PDF opened as a canvas in the
// real page against the real host, 1,000 strokes on it, then Save As until
// the file is on disk. Reported per run: the time, the longest task on the
// page's main thread (the writing runs in a worker), the browser's peak
// memory (all its processes, workers included), and the output size over the
// source size. Beside it, qpdf overlays the same ink, drawn as a separate
// 200-page PDF, onto the source: time, peak memory and the same size ratio.
// Runs are interleaved and the report gives the median and the range. The
// same save with a tenth of the strokes gives the growth figure. Timing
// starts once the page has finished drawing the strokes, so the longest task
// is the save's own. With --profile, the functions that took the page's
// main thread longest during each save are listed.
// Needs a built UI and host test server.
// Usage: node bench/canvas/pdfSave.mjs [runs] [--profile]

import { execFile } from "node:child_process";
import { createRequire } from "node:module";
import {
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import {
  launchChromium,
  loadApp,
  median,
  ROOT,
  startServer,
} from "../lib/harness.mjs";

const run = promisify(execFile);
const { PDFDocument, StandardFonts, rgb } = createRequire(
  path.join(ROOT, "ui/package.json"),
)("pdf-lib");

const RUNS = Number(process.argv.find((arg) => /^\d+$/.test(arg)) ?? 3);
const PROFILE = process.argv.includes("--profile");
const PAGES = 200;
const STROKES = 1000;
const FEW_STROKES = 100;
const POINTS = 40;
const PAGE_W = 816;
const PAGE_H = 1056;
const GAP = 28;

/** A seeded generator, so every run draws the same ink. */
function random(seed) {
  let s = seed;
  return () => (s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
}

function makeStrokes(count = STROKES) {
  const next = random(7);
  return Array.from({ length: count }, (_, i) => {
    const pageIndex = i % PAGES;
    let x = 80 + next() * (PAGE_W - 300);
    let y = 80 + next() * (PAGE_H - 200);
    const pts = [];
    for (let k = 0; k < POINTS; k++) {
      x += 3 + next() * 4;
      y += (next() - 0.5) * 6;
      pts.push(x, pageIndex * (PAGE_H + GAP) + y, 0.5);
    }
    return {
      id: `s${i}`,
      kind: "pen",
      pts,
      color: "#1B1B1B",
      size: 3,
      opacity: 1,
      page: pageIndex,
    };
  });
}

async function makeSource(file) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.TimesRoman);
  for (let i = 0; i < PAGES; i++) {
    const page = doc.addPage([612, 792]);
    for (let line = 0; line < 40; line++)
      page.drawText(
        `Page ${i + 1}, line ${line + 1}: the quick brown fox jumps over the lazy dog.`,
        {
          x: 54,
          y: 740 - line * 17,
          size: 11,
          font,
        },
      );
  }
  writeFileSync(file, await doc.save());
}

/** The same ink as a PDF of its own, for qpdf to lay over the source. */
async function makeInk(file, strokes) {
  const doc = await PDFDocument.create();
  const pages = Array.from({ length: PAGES }, () => doc.addPage([612, 792]));
  for (const stroke of strokes) {
    const top = stroke.page * (PAGE_H + GAP);
    let d = "";
    for (let k = 0; k < stroke.pts.length; k += 3)
      d += `${k ? "L" : "M"}${stroke.pts[k].toFixed(1)} ${(stroke.pts[k + 1] - top).toFixed(1)}`;
    pages[stroke.page].drawSvgPath(d, {
      x: 0,
      y: 792,
      scale: 0.75,
      borderColor: rgb(0.106, 0.106, 0.106),
      borderWidth: 3,
    });
  }
  writeFileSync(file, await doc.save());
}

/** Processes below `root` (by parent), with their resident memory in KiB. */
function treeRss(root) {
  const parent = new Map();
  const rss = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, "utf8");
      parent.set(Number(entry), Number(/PPid:\s+(\d+)/.exec(status)?.[1]));
      rss.set(Number(entry), Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0));
    } catch {
      // The process ended while being read.
    }
  }
  let total = 0;
  for (const [pid, kib] of rss) {
    for (let p = parent.get(pid); p; p = parent.get(p))
      if (p === root) {
        total += kib;
        break;
      }
  }
  return total;
}

/** One save in a fresh window of a fresh host, so no run meets the last one's tabs or kept copies. */
async function quillorySave(browser, source, target, folder, strokes) {
  const server = await startServer(folder);
  try {
    return await saveIn(browser, server, source, target, strokes);
  } finally {
    server.child.kill();
  }
}

/** Resolves once the page has gone `quietMs` without a long task (the strokes drawn), or after a minute. */
function untilQuiet(page, quietMs = 2000) {
  return page.evaluate(
    (quietMs) =>
      new Promise((resolve) => {
        const start = performance.now();
        let last = start;
        const observer = new PerformanceObserver(() => {
          last = performance.now();
        });
        observer.observe({ type: "longtask" });
        const check = () => {
          const now = performance.now();
          if (now - last > quietMs || now - start > 60_000) {
            observer.disconnect();
            resolve();
          } else setTimeout(check, 200);
        };
        check();
      }),
    quietMs,
  );
}

/** Self time per function on the page's main thread, longest first. */
function selfTimes(profile, top = 12) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const totals = new Map();
  profile.samples.forEach((id, i) => {
    const frame = byId.get(id).callFrame;
    const name = `${frame.functionName || "(anonymous)"} ${frame.url.split("/").pop()}:${frame.lineNumber + 1}`;
    totals.set(
      name,
      (totals.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000,
    );
  });
  return [...totals]
    .filter(([name]) => !/^\((idle|program|garbage collector)\)/.test(name))
    .sort((a, b) => b[1] - a[1])
    .slice(0, top);
}

async function saveIn(browser, server, source, target, strokes) {
  const page = await browser.newPage();
  await loadApp(page, server.origin, server.token);
  const post = (route, body) =>
    page.evaluate(
      async ({ route, body, token }) =>
        (
          await fetch(`/__test/${route}`, {
            method: "POST",
            headers: {
              "Content-Type": "application/json",
              "X-Quillory-Token": token,
            },
            body: JSON.stringify(body),
          })
        ).status,
      { route, body, token: server.token },
    );
  await post("emit", {
    event: "quillory:open-file",
    payload: source,
    target: "main",
  });
  await page
    .locator(".qy-canvas-area[data-view]")
    .waitFor({ timeout: 120_000 });
  await page.evaluate((strokes) => {
    const state = window.quilloryStore.getState();
    const id = state.activeTab().id;
    for (const { page: _page, ...item } of strokes)
      state.inkCommit(id, { kind: "add", label: "Pen", add: [item], del: [] });
  }, makeStrokes(strokes));
  await untilQuiet(page);
  await post("dialog-answers", [target]);
  await page.evaluate(() => {
    window.qyLongest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        window.qyLongest = Math.max(window.qyLongest, entry.duration);
    }).observe({ type: "longtask" });
  });
  rmSync(target, { force: true });
  const cdp = PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.start");
  }
  let peak = 0;
  const sampler = setInterval(
    () => (peak = Math.max(peak, treeRss(process.pid))),
    50,
  );
  const start = performance.now();
  await page.evaluate(() => {
    const state = window.quilloryStore.getState();
    return state.saveTabAs(state.activeTab().id);
  });
  while (!(statSync(target, { throwIfNoEntry: false })?.size > 0))
    await new Promise((r) => setTimeout(r, 10));
  const ms = performance.now() - start;
  clearInterval(sampler);
  const longest = await page.evaluate(() => window.qyLongest);
  if (cdp) {
    const { profile } = await cdp.send("Profiler.stop");
    console.log(
      `Main thread during a save of ${strokes} strokes (self time, ms):`,
    );
    for (const [name, ms] of selfTimes(profile))
      console.log(`  ${ms.toFixed(0).padStart(6)}  ${name}`);
  }
  await page.close();
  return {
    ms,
    longest,
    peakMiB: peak / 1024,
    ratio: statSync(target).size / statSync(source).size,
  };
}

async function qpdfOverlay(source, ink, target) {
  const start = performance.now();
  const { stderr } = await run("/usr/bin/time", [
    "-f",
    "%M",
    "qpdf",
    source,
    "--overlay",
    ink,
    "--",
    target,
  ]);
  const ms = performance.now() - start;
  return {
    ms,
    peakMiB: Number(stderr.trim().split("\n").pop()) / 1024,
    ratio: statSync(target).size / statSync(source).size,
  };
}

const work = mkdtempSync(path.join(tmpdir(), "qy-bench-pdfsave-"));
const source = path.join(work, "source.pdf");
const ink = path.join(work, "ink.pdf");
await makeSource(source);
await makeInk(ink, makeStrokes());
const browser = await launchChromium();
const ours = [];
const few = [];
const theirs = [];
try {
  for (let i = 0; i < RUNS; i++) {
    // Alternating which goes first, so neither always meets a warm cache.
    if (i % 2)
      theirs.push(
        await qpdfOverlay(source, ink, path.join(work, `qpdf-${i}.pdf`)),
      );
    ours.push(
      await quillorySave(
        browser,
        source,
        path.join(work, `saved-${i}.pdf`),
        path.join(work, `host-${i}`),
        STROKES,
      ),
    );
    few.push(
      await quillorySave(
        browser,
        source,
        path.join(work, `few-${i}.pdf`),
        path.join(work, `host-few-${i}`),
        FEW_STROKES,
      ),
    );
    if (!(i % 2))
      theirs.push(
        await qpdfOverlay(source, ink, path.join(work, `qpdf-${i}.pdf`)),
      );
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}

const line = (name, runs, key, unit, digits = 0) => {
  const values = runs.map((r) => r[key]);
  return `${name}: ${median(values).toFixed(digits)} ${unit} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;
};
console.log(
  `Saving ${STROKES} strokes over a ${PAGES}-page PDF, ${RUNS} interleaved runs (median, range)`,
);
console.log(line("Quillory save time", ours, "ms", "ms"));
console.log(line("Quillory longest main-thread task", ours, "longest", "ms"));
console.log(line("Quillory browser peak memory", ours, "peakMiB", "MiB"));
console.log(line("Quillory output / source size", ours, "ratio", "", 2));
console.log(
  line(`Quillory save time, ${FEW_STROKES} strokes`, few, "ms", "ms"),
);
console.log(
  line(
    `Quillory longest main-thread task, ${FEW_STROKES} strokes`,
    few,
    "longest",
    "ms",
  ),
);
console.log(
  line(
    `Quillory output / source size, ${FEW_STROKES} strokes`,
    few,
    "ratio",
    "",
    2,
  ),
);
console.log(
  `Growth, ${STROKES} against ${FEW_STROKES} strokes: time x${(median(ours.map((r) => r.ms)) / median(few.map((r) => r.ms))).toFixed(2)}, output x${(median(ours.map((r) => r.ratio)) / median(few.map((r) => r.ratio))).toFixed(2)}`,
);
console.log(line("qpdf --overlay time", theirs, "ms", "ms"));
console.log(line("qpdf peak memory", theirs, "peakMiB", "MiB", 1));
console.log(line("qpdf output / source size", theirs, "ratio", "", 2));
console.log(
  `Time ratio (Quillory / qpdf): ${(median(ours.map((r) => r.ms)) / median(theirs.map((r) => r.ms))).toFixed(2)}`,
);
