#!/usr/bin/env node
// The ink model at scale: a generated history of 10,000 pen strokes of 100
// samples each. Reports `itemsAt` replay time, `serializeInkJson` time and
// size for a first write and for a repeated write after one more action (the
// per-action text cache should make the repeat nearly free), and outline
// building in strokes per second. Each figure is also given as a ratio to a
// reference measured in the same run (plain JSON.stringify of the same data,
// or filling a Map with the same items), medians of 5. Needs `npm ci` in ui/.
// Usage: node bench/ink/run.mjs

import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const ROOT = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
const require = createRequire(path.join(ROOT, "ui/package.json"));
const STROKES = 10_000;
const SAMPLES = 100;
const OUTLINE_STROKES = 1_000;
const RUNS = 5;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function time(fn) {
  const times = [];
  let result;
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    result = fn(i);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return { ms: median(times), result };
}

/** Bundles the pure ink modules (no host bridge) with the UI's own Vite and imports them. */
async function loadInk(work) {
  const { build } = await import(pathToFileURL(require.resolve("vite")).href);
  const names = ["model", "serialize", "history", "draw"];
  await build({
    configFile: false,
    logLevel: "silent",
    build: {
      outDir: work,
      minify: false,
      lib: {
        entry: Object.fromEntries(
          names.map((name) => [name, path.join(ROOT, "ui/ink", `${name}.ts`)]),
        ),
        formats: ["es"],
        fileName: (_format, name) => `${name}.mjs`,
      },
    },
  });
  const modules = await Promise.all(
    names.map(
      (name) => import(pathToFileURL(path.join(work, `${name}.mjs`)).href),
    ),
  );
  return Object.assign({}, ...modules);
}

function strokeItem(id, seed) {
  const pts = [];
  const ts = [];
  for (let i = 0; i < SAMPLES; i++) {
    pts.push(
      (seed % 97) * 8 + i * 1.7 + Math.sin(seed + i / 7) * 3,
      Math.floor(seed / 97) * 10 + Math.cos(seed + i / 9) * 6,
      0.3 + 0.5 * Math.abs(Math.sin(i / 11 + seed)),
    );
    ts.push(i * 4.2);
  }
  return {
    id,
    kind: "pen",
    style: ["basic", "pro", "calligraphy"][seed % 3],
    pts,
    ts,
    color: "#1B1B1B",
    size: 3,
    opacity: 1,
  };
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-ink-"));
  try {
    const ink = await loadInk(work);
    // Outlines first, while the heap is small.
    const outlineItems = Array.from({ length: OUTLINE_STROKES }, (_, i) =>
      strokeItem(`o${i}`, i),
    );
    const outlines = time((run) =>
      outlineItems.forEach((item) => ink.draw(run ? { ...item } : item)),
    );
    const outlineRef = time(() =>
      outlineItems.forEach((item) => JSON.stringify(item)),
    );
    const perStyle = ["basic", "pro", "calligraphy"].map((style) => {
      const some = outlineItems.filter((item) => item.style === style);
      const { ms } = time(() => some.forEach((item) => ink.draw({ ...item })));
      return [style, Math.round((some.length / ms) * 1000)];
    });

    let tab = { ink: ink.emptyInk(), inkRev: 0 };
    const items = [];
    for (let i = 0; i < STROKES; i++) {
      const item = strokeItem(`s${i}`, i);
      items.push(item);
      // A running recording keeps every action, so the log holds all 10,000.
      tab = ink.commitInk(
        tab,
        { kind: "add", label: "Pen stroke", add: [item], del: [] },
        { recording: true },
      ).tab;
    }
    const history = tab.ink;

    const replay = time(() => ink.itemsAt(history).size);
    const mapFill = time(
      () => new Map(items.map((item) => [item.id, item])).size,
    );

    // Fresh action objects for every run, so each first write formats every action.
    const copies = Array.from({ length: RUNS }, () => ({
      ...history,
      actions: history.actions.map((a) => ({ ...a })),
    }));
    const first = time((run) => ink.serializeInkJson(copies[run]));
    const plain = time(() => JSON.stringify(history));
    ink.serializeInkJson(history);
    const next = ink.commitInk(
      tab,
      {
        kind: "add",
        label: "Pen stroke",
        add: [strokeItem("extra", 1)],
        del: [],
      },
      { recording: true },
    ).tab.ink;
    const repeat = time(() => ink.serializeInkJson(next));

    const mb = (text) => (text.length / 1e6).toFixed(2);
    const row = (label, ms, ref) =>
      console.log(
        `${label.padEnd(44)} ${ms.toFixed(1).padStart(9)} ms   x${(ms / ref).toFixed(2)} of reference`,
      );
    console.log(`${STROKES} strokes x ${SAMPLES} samples, median of ${RUNS}`);
    row("itemsAt replay (ref: Map of the same items)", replay.ms, mapFill.ms);
    row("serializeInkJson, first write (ref: JSON)", first.ms, plain.ms);
    row("serializeInkJson, after one more action", repeat.ms, plain.ms);
    console.log(
      `written size: first ${mb(first.result)} MB, repeat ${mb(repeat.result)} MB, plain JSON ${mb(plain.result)} MB`,
    );
    const perSecond = (OUTLINE_STROKES / outlines.ms) * 1000;
    row(
      `outlines of ${OUTLINE_STROKES} strokes (ref: JSON of them)`,
      outlines.ms,
      outlineRef.ms,
    );
    console.log(`outline throughput: ${Math.round(perSecond)} strokes/s`);
    for (const [style, rate] of perStyle)
      console.log(`  ${style.padEnd(12)} ${rate} strokes/s`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
