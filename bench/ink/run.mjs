#!/usr/bin/env node
// The ink model at scale: a generated history of 10,000 pen strokes of 100
// samples each. Reports, each against a reference run interleaved with it
// (median and range of 5 runs):
// - `itemsAt` replay (reference: a Map of the same items);
// - the first write, `serializeInkJson` (reference: `JSON.stringify` of the
//   same packed output, `serializeInk`);
// - the written form and the session form (`sessionInkJson`) after one more
//   action, each run one action longer than the last (reference: a rebuild,
//   `JSON.stringify` of the session form's value), and the page's cost of
//   handing the session form to the session writer's worker after one more
//   action (its segments, only the new texts, copied as `postMessage` copies
//   them; reference: copying the whole text), checking the worker's join;
// - outline building in strokes per second (reference: JSON of the strokes);
// - the path cache after drawing 10,000 calligraphy strokes: the bytes it
//   keeps and the heap it holds after a collection, against what those paths
//   weigh together.
// Needs `npm ci` in ui/. Usage: node bench/ink/run.mjs

import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import v8 from "node:v8";
import vm from "node:vm";

const ROOT = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);
const require = createRequire(path.join(ROOT, "ui/package.json"));
const STROKES = 10_000;
const SAMPLES = 100;
const OUTLINE_STROKES = 1_000;
const RUNS = 5;
/** The compacted form's one step has a fresh id and time. */
const FRESH = /"id":"[^"]*","t":\d+,"kind":"add","label":"Earlier ink"/;

v8.setFlagsFromString("--expose-gc");
const gc = vm.runInNewContext("gc");

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function ms(fn) {
  const start = process.hrtime.bigint();
  const result = fn();
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, result };
}

/** Runs subject and reference alternately; median and range of each. */
function compare(subject, reference) {
  const a = [];
  const b = [];
  let result;
  for (let run = 0; run < RUNS; run++) {
    const s = ms(() => subject(run));
    result = s.result;
    a.push(s.ms);
    b.push(ms(() => reference(run)).ms);
  }
  const stats = (xs) => ({
    median: median(xs),
    min: Math.min(...xs),
    max: Math.max(...xs),
  });
  return { subject: stats(a), reference: stats(b), result };
}

/** Bundles the pure ink modules (no host bridge) with the UI's own Vite and imports them. */
async function loadInk(work) {
  const { build } = await import(pathToFileURL(require.resolve("vite")).href);
  const modules = {
    model: "ui/ink/model.ts",
    serialize: "ui/ink/serialize.ts",
    history: "ui/ink/history.ts",
    draw: "ui/ink/draw.ts",
    sessionPieces: "ui/shell/session/sessionPieces.ts",
  };
  const names = Object.keys(modules);
  await build({
    configFile: false,
    logLevel: "silent",
    build: {
      outDir: work,
      minify: false,
      lib: {
        entry: Object.fromEntries(
          names.map((name) => [name, path.join(ROOT, modules[name])]),
        ),
        formats: ["es"],
        fileName: (_format, name) => `${name}.mjs`,
      },
    },
  });
  const loaded = await Promise.all(
    names.map(
      (name) => import(pathToFileURL(path.join(work, `${name}.mjs`)).href),
    ),
  );
  return Object.assign({}, ...loaded);
}

function strokeItem(
  id,
  seed,
  style = ["basic", "pro", "calligraphy"][seed % 3],
) {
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
    style,
    pts,
    ts,
    color: "#1B1B1B",
    size: 3,
    opacity: 1,
  };
}

const range = ({ median, min, max }) =>
  `${median.toFixed(1).padStart(8)} ms (${min.toFixed(1)}-${max.toFixed(1)})`;

function row(label, { subject, reference }) {
  console.log(
    `${label.padEnd(52)} ${range(subject)}   ref ${range(reference)}   x${(subject.median / reference.median).toFixed(3)}`,
  );
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-ink-"));
  try {
    const ink = await loadInk(work);
    console.log(
      `${STROKES} strokes x ${SAMPLES} samples; median (range) of ${RUNS} interleaved runs`,
    );

    // Outlines first, while the heap is small; fresh copies so no path is cached.
    const outlineItems = Array.from({ length: OUTLINE_STROKES }, (_, i) =>
      strokeItem(`o${i}`, i),
    );
    const outlines = compare(
      () => outlineItems.forEach((item) => ink.draw({ ...item })),
      () => outlineItems.forEach((item) => JSON.stringify(item)),
    );
    row(`outlines of ${OUTLINE_STROKES} strokes (ref: their JSON)`, outlines);
    const rates = ["basic", "pro", "calligraphy"].map((style) => {
      const some = outlineItems.filter((item) => item.style === style);
      const { ms: t } = ms(() => some.forEach((item) => ink.draw({ ...item })));
      return `${style} ${Math.round((some.length / t) * 1000)}`;
    });
    console.log(
      `outline throughput: ${Math.round((OUTLINE_STROKES / outlines.subject.median) * 1000)} strokes/s (${rates.join(", ")})`,
    );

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
    /** One more stroke on each run, each history one action longer than the last. */
    const longer = [];
    for (let run = 0, t = tab; run < RUNS; run++) {
      t = ink.commitInk(
        t,
        {
          kind: "add",
          label: "Pen stroke",
          add: [strokeItem(`extra${run}`, run)],
          del: [],
        },
        { recording: true },
      ).tab;
      longer.push(t.ink);
    }

    row(
      "itemsAt replay (ref: a Map of the same items)",
      compare(
        () => ink.itemsAt(history).size,
        () => new Map(items.map((item) => [item.id, item])).size,
      ),
    );

    // Fresh action objects for every run, so each first write formats every action.
    const copies = Array.from({ length: RUNS }, () => ({
      ...history,
      actions: history.actions.map((a) => ({ ...a })),
    }));
    const packed = ink.serializeInk(history);
    const first = compare(
      (run) => ink.serializeInkJson(copies[run]),
      () => JSON.stringify(packed),
    );
    row("serializeInkJson, first write (ref: JSON of serializeInk)", first);

    ink.serializeInkJson(history);
    const written = compare(
      (run) => ink.serializeInkJson(longer[run]),
      () => JSON.stringify(packed),
    );
    row("serializeInkJson, after one more action (ref: same)", written);
    console.log(
      `written size: ${(first.result.length / 1e6).toFixed(2)} MB, after one more ${(written.result.length / 1e6).toFixed(2)} MB`,
    );
    copies.length = 0;

    const sessionFirst = ms(() => ink.sessionInkJson(history));
    const sessionValue = ink.sessionInk(history);
    const session = compare(
      (run) => ink.sessionInkJson(longer[run]),
      () => JSON.stringify(sessionValue),
    );
    row("sessionInkJson, after one more action (ref: rebuild)", session);
    console.log(
      `session form: ${(session.result.length / 1e6).toFixed(2)} MB (compacted above ${ink.SESSION_INK_LIMIT.toLocaleString("en")} characters), first build ${sessionFirst.ms.toFixed(1)} ms`,
    );
    // What the page pays per ink change to hand the session form to the
    // session worker: the segments, only texts the worker lacks, and their
    // copy (`structuredClone`, as `postMessage` copies). Reference: the
    // whole text's copy, as the form was handed over before.
    const texts = longer.map((h) => ink.sessionInkJson(h));
    let held = ink.sentInkSegments(
      ink.sessionInkSegments(history),
      new Set(),
    ).keys;
    const handed = compare(
      (run) => {
        const sent = ink.sentInkSegments(
          ink.sessionInkSegments(longer[run]),
          held,
        );
        held = sent.keys;
        return structuredClone(sent.segments);
      },
      (run) => structuredClone(texts[run]).length,
    );
    row("handing the session form to a worker (ref: whole text)", handed);
    const assembled = ink.createSessionAssembler().assemble([
      {
        id: "t",
        version: 1,
        part: {
          fields: { id: "t" },
          ink: ink.sessionInkSegments(longer.at(-1)),
        },
      },
    ]);
    const expected = `{"id":"t","ink":${texts.at(-1)}}`.replace(FRESH, "");
    const same =
      new TextDecoder().decode(assembled).replace(FRESH, "") === expected;
    console.log(
      `handed over: ${handed.result.length.toLocaleString("en")} segments, ` +
        `${handed.result.filter((s) => typeof s !== "string" && s.text).length} texts; ` +
        `joined by the worker, ${same ? "the same bytes as" : "DIFFERENT from"} the session text`,
    );
    texts.length = 0;

    // The path cache: draw 10,000 calligraphy strokes and see what stays alive.
    tab = null;
    longer.length = 0;
    items.length = 0;
    const calligraphy = Array.from({ length: STROKES }, (_, i) =>
      strokeItem(`c${i}`, i, "calligraphy"),
    );
    gc();
    const heapBefore = process.memoryUsage().heapUsed;
    let pathChars = 0;
    const drawn = ms(() => {
      for (const item of calligraphy) pathChars += ink.draw(item).d.length;
    });
    gc();
    const heapHeld = process.memoryUsage().heapUsed - heapBefore;
    const mib = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MiB`;
    console.log(
      `path cache after drawing ${STROKES} calligraphy strokes (${(drawn.ms / 1000).toFixed(1)} s): ` +
        `keeps ${mib(ink.pathCacheBytes())} of its ${mib(ink.PATH_CACHE_BYTES)} budget, heap grew ${mib(heapHeld)}; ` +
        `all their paths together weigh ${mib(2 * pathChars)} (${Math.round(pathChars / STROKES).toLocaleString("en")} characters a stroke)`,
    );
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
