#!/usr/bin/env node
// Canvas tabs under load, in Debian's Chromium against the real host test
// server: a generated heavy canvas of 10,000 pen strokes over 50 US Letter
// pages, the same strokes on an infinite canvas, and a light canvas of 200
// strokes as the reference each figure is set against. Every figure is the
// median and range of interleaved rounds (heavy and light canvases take
// turns within a round):
// - input to wet ink: a mouse stroke of 2 s at 60 moves a second, each move
//   timed from its event to the next frame; the longest frame and the
//   longest task (over 50 ms) during the stroke;
// - eraser: part-of-a-stroke and whole-stroke erasing through the densest
//   spot, the layer's handling of each move and the move to the next frame;
// - pan and pinch: wheel pans and Ctrl + wheel zooms, the frame intervals
//   while they run (p95 and longest), the longest task, and the time from
//   the last input to a sharp view (all visible tiles painted);
// - one more stroke: a stroke's release to the next frame and the time to
//   sharp, on the heavy canvas against the light one (the growth figure);
// - tile memory with one canvas shown and with three side by side.
// Then every other `bench/canvas/*.mjs` file that exports `run` is run in
// turn with { rounds }: the cases other parts of the canvas add.
// Needs `npm run build` in ui/ and a host build (the test server embeds
// ui/dist). Usage: node bench/canvas/run.mjs [rounds] [only-this-case-file]

import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ROUNDS = Number(process.argv[2] ?? 5);
const ONLY = process.argv[3] ?? null;
const HEAVY = 10_000;
const LIGHT = 200;
const PAGES = 50;
/**
 * Where the infinite canvas's strokes are moved to: into its opening view,
 * so its strokes, erasing and added strokes happen where they show, as on
 * the paged canvases (whose first page opens in view).
 */
const INFINITE_SHIFT = { x: -600, y: -400 };

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const stats = (xs) => ({ median: median(xs), min: Math.min(...xs), max: Math.max(...xs) });
const fmt = ({ median: m, min, max }, unit = "ms") => `${m.toFixed(2)} ${unit} (${min.toFixed(2)}-${max.toFixed(2)})`;

/** In the page: opens a canvas tab holding `count` generated strokes; resolves with its id. */
function openCanvas({ spec, count, pages, shift }) {
  const store = window.quilloryStore.getState();
  store.newCanvasTab(spec);
  const id = window.quilloryStore.getState().activeId;
  const items = [];
  // Handwriting-like strokes: short wavy words in lines, 200 to a page.
  const perPage = Math.ceil(count / pages);
  for (let k = 0; k < count; k++) {
    const page = Math.floor(k / perPage);
    const slot = k % perPage;
    const row = Math.floor(slot / 8);
    const col = slot % 8;
    // On the infinite canvas the first block sits in the opening view, as page 1 does on the paged one.
    const ox = spec.bg === "infinite" ? (page % 5) * 900 + shift.x : 0;
    const oy = spec.bg === "infinite" ? Math.floor(page / 5) * 1100 + shift.y : page * (1056 + 28);
    const x0 = ox + 60 + col * 90;
    const y0 = oy + 60 + row * 38;
    const pts = [];
    const ts = [];
    for (let i = 0; i < 40; i++) {
      pts.push(x0 + i * 1.9, y0 + Math.sin(k + i / 3) * 9, 0.35 + 0.3 * Math.abs(Math.sin(i / 5 + k)));
      ts.push(i * 8);
    }
    items.push({ id: `b${k}`, kind: "pen", style: "basic", pts, ts, color: "#1B1B1B", size: 2.5, opacity: 1 });
  }
  store.inkCommit(id, { kind: "add", label: "Pen stroke", add: items, del: [] });
  return id;
}

/** In the page: resolves once the shown canvas has all its visible tiles painted for its current view. */
function whenSharp(timeout = 60_000) {
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const check = () => {
      const areas = [...document.querySelectorAll(".qy-canvas-area[data-view]")];
      const ok =
        areas.length > 0 &&
        areas.every((area) => {
          const sharp = area.querySelector(".qy-ink-sharp");
          return sharp?.dataset.sharp === area.dataset.view;
        });
      if (ok) resolve(performance.now() - start);
      else if (performance.now() - start > timeout) reject(new Error("the canvas never settled"));
      else requestAnimationFrame(check);
    };
    check();
  });
}

/** In the page: records frame intervals and long tasks until `stop` is called. */
function frameRecorder() {
  window.qyFrames = { gaps: [], tasks: [], on: true };
  let last = performance.now();
  const tick = (t) => {
    if (!window.qyFrames.on) return;
    window.qyFrames.gaps.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  try {
    window.qyObserver = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.qyFrames.tasks.push(entry.duration);
    });
    window.qyObserver.observe({ type: "longtask" });
  } catch {
    window.qyObserver = null;
  }
}

function stopRecorder() {
  window.qyFrames.on = false;
  window.qyObserver?.disconnect();
  const { gaps, tasks } = window.qyFrames;
  return { gaps: gaps.slice(1), tasks };
}

async function activate(page, id) {
  await page.evaluate((id) => window.quilloryStore.getState().setActive(id), id);
  await page.locator(`.qy-canvas-area[data-tab="${id}"][data-view]`).waitFor();
  await page.evaluate(whenSharp);
}

async function setTool(page, tool, prefs = {}) {
  await page.evaluate(
    ({ tool, prefs }) => {
      const tools = window.quilloryInkTools.getState();
      tools.setTool(tool);
      tools.setPrefs(prefs);
    },
    { tool, prefs },
  );
}

/** Screen point of the canvas point (x, y) of the shown canvas. */
async function screenPoint(page, x, y) {
  return page.evaluate(
    ({ x, y }) => {
      const area = document.querySelector(".qy-canvas-area[data-view]");
      const [vx, vy, s] = area.dataset.view.split(",").map(Number);
      const r = area.getBoundingClientRect();
      return { x: r.left + vx + x * s, y: r.top + vy + y * s };
    },
    { x, y },
  );
}

/** A 2 s mouse stroke at 60 moves a second: each move's event to the next frame. */
async function strokeLatency(page, from) {
  await page.evaluate(() => {
    window.qyMoves = [];
    if (window.qyMoveListening) return;
    window.qyMoveListening = true;
    document.addEventListener(
      "pointermove",
      (event) => {
        if (!event.buttons) return;
        const start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => window.qyMoves.push(performance.now() - start)));
      },
      true,
    );
  });
  await page.evaluate(frameRecorder);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const start = Date.now();
  for (let i = 1; i <= 120; i++) {
    await page.mouse.move(from.x + i * 3, from.y + Math.sin(i / 6) * 25);
    const wait = start + i * (1000 / 60) - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  await page.mouse.up();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
  const moves = await page.evaluate(() => window.qyMoves);
  const frames = await page.evaluate(stopRecorder);
  const wet = await page.evaluate(() => !!document.querySelector(".qy-ink-wet"));
  return {
    latency: median(moves),
    p95: percentile(moves, 0.95),
    frame: Math.max(...frames.gaps),
    task: Math.max(0, ...frames.tasks),
    wet,
  };
}

/** In the page: erases along a line of canvas points with synthetic events; per move the handling and the move to the next frame. */
async function eraseAlong({ points }) {
  const area = document.querySelector(".qy-canvas-area[data-view]");
  const [vx, vy, s] = area.dataset.view.split(",").map(Number);
  const r = area.getBoundingClientRect();
  const at = ([x, y]) => ({ clientX: r.left + vx + x * s, clientY: r.top + vy + y * s });
  const base = { pointerId: 1, pointerType: "mouse", isPrimary: true, bubbles: true, cancelable: true };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  const handled = [];
  const framed = [];
  area.dispatchEvent(new PointerEvent("pointerdown", { ...base, ...at(points[0]), button: 0, buttons: 1 }));
  await frame();
  for (const point of points.slice(1)) {
    const t0 = performance.now();
    area.dispatchEvent(new PointerEvent("pointermove", { ...base, ...at(point), button: -1, buttons: 1 }));
    handled.push(performance.now() - t0);
    await frame();
    framed.push(performance.now() - t0);
  }
  const t0 = performance.now();
  area.dispatchEvent(new PointerEvent("pointerup", { ...base, ...at(points.at(-1)), button: 0, buttons: 0 }));
  await frame();
  const release = performance.now() - t0;
  return { handled, framed, release };
}

/** In the page: one short synthetic stroke; its release to the next frame, then to sharp. */
async function oneStroke({ x, y }) {
  const area = document.querySelector(".qy-canvas-area[data-view]");
  const [vx, vy, s] = area.dataset.view.split(",").map(Number);
  const r = area.getBoundingClientRect();
  const at = (px, py) => ({ clientX: r.left + vx + px * s, clientY: r.top + vy + py * s });
  const base = { pointerId: 1, pointerType: "mouse", isPrimary: true, bubbles: true, cancelable: true };
  area.dispatchEvent(new PointerEvent("pointerdown", { ...base, ...at(x, y), button: 0, buttons: 1 }));
  for (let i = 1; i <= 20; i++)
    area.dispatchEvent(new PointerEvent("pointermove", { ...base, ...at(x + i * 3, y + (i % 2) * 4), button: -1, buttons: 1 }));
  const t0 = performance.now();
  area.dispatchEvent(new PointerEvent("pointerup", { ...base, ...at(x + 60, y), button: 0, buttons: 0 }));
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  return performance.now() - t0;
}

/** Wheel pans, then Ctrl + wheel zooms in and out, with the frame intervals while they run. */
async function panAndPinch(page) {
  const box = await page.locator(".qy-canvas-area[data-view]").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.evaluate(frameRecorder);
  for (let i = 0; i < 40; i++) {
    await page.mouse.wheel(i % 20 < 10 ? 12 : -12, i < 20 ? 40 : -40);
    await page.waitForTimeout(16);
  }
  const pan = await page.evaluate(stopRecorder);
  const panSharp = await page.evaluate(whenSharp);
  await page.evaluate(frameRecorder);
  await page.keyboard.down("Control");
  for (let i = 0; i < 30; i++) {
    await page.mouse.wheel(0, i < 15 ? -30 : 30);
    await page.waitForTimeout(16);
  }
  await page.keyboard.up("Control");
  const pinch = await page.evaluate(stopRecorder);
  const pinchSharp = await page.evaluate(whenSharp);
  return { pan, panSharp, pinch, pinchSharp };
}

async function memory(page) {
  return page.evaluate(() => {
    const stats = window.quilloryCanvasStats();
    return { mib: stats.bytes / 2 ** 20, tiles: stats.tiles, renderers: stats.renderers };
  });
}

async function canvasCases(browser, origin, token) {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1280, height: 860 });
  await loadApp(page, origin, token);
  const paged = { bg: "letter", pages: PAGES, w: 816, h: 1056 };
  const infinite = { bg: "infinite", pages: 1 };
  const canvases = {};
  for (const [name, spec, count] of [
    ["paged", paged, HEAVY],
    ["infinite", infinite, HEAVY],
    ["light", paged, LIGHT],
  ]) {
    const t0 = Date.now();
    canvases[name] = await page.evaluate(openCanvas, { spec, count, pages: PAGES, shift: INFINITE_SHIFT });
    await page.evaluate(whenSharp);
    console.log(`${name} canvas: ${count} strokes, first sharp view ${Date.now() - t0} ms`);
  }

  const figures = {};
  const add = (key, value) => (figures[key] ??= []).push(value);
  for (let round = 0; round < ROUNDS; round++) {
    for (const name of ["light", "paged", "infinite"]) {
      await activate(page, canvases[name]);
      await setTool(page, "pen");
      const shift = name === "infinite" ? INFINITE_SHIFT : { x: 0, y: 0 };
      const from = await screenPoint(page, 80 + shift.x, 100 + shift.y);
      const s = await strokeLatency(page, from);
      add(`${name}.latency`, s.latency);
      add(`${name}.latencyP95`, s.p95);
      add(`${name}.strokeFrame`, s.frame);
      add(`${name}.strokeTask`, s.task);
      figures.wet = s.wet;

      for (const mode of ["point", "stroke"]) {
        await setTool(page, "eraser", { eraserMode: mode, eraserSize: 14 });
        const y = 150 + round * 7 + shift.y;
        const x0 = 60 + shift.x;
        const points = Array.from({ length: 30 }, (_, i) => [x0 + i * 20, y + (i % 3) * 10]);
        const e = await page.evaluate(eraseAlong, { points });
        add(`${name}.erase.${mode}.handled`, median(e.handled));
        add(`${name}.erase.${mode}.handledMax`, Math.max(...e.handled));
        add(`${name}.erase.${mode}.framed`, median(e.framed));
        add(`${name}.erase.${mode}.release`, e.release);
        await page.keyboard.press("Control+z");
        await page.evaluate(whenSharp);
      }

      await setTool(page, "pen");
      const strokeFrames = [];
      const strokeSharp = [];
      for (let k = 0; k < 5; k++) {
        const x = 120 + k * 70 + shift.x;
        const y = 420 + shift.y;
        strokeFrames.push(await page.evaluate(oneStroke, { x, y }));
        strokeSharp.push(await page.evaluate(whenSharp));
      }
      add(`${name}.append`, median(strokeFrames));
      add(`${name}.appendSharp`, median(strokeSharp));
      for (let k = 0; k < 6; k++) await page.keyboard.press("Control+z");
      await page.evaluate(whenSharp);

      const p = await panAndPinch(page);
      add(`${name}.panP95`, percentile(p.pan.gaps, 0.95));
      add(`${name}.panMax`, Math.max(...p.pan.gaps));
      add(`${name}.panTask`, Math.max(0, ...p.pan.tasks));
      add(`${name}.panSharp`, p.panSharp);
      add(`${name}.pinchP95`, percentile(p.pinch.gaps, 0.95));
      add(`${name}.pinchMax`, Math.max(...p.pinch.gaps));
      add(`${name}.pinchTask`, Math.max(0, ...p.pinch.tasks));
      add(`${name}.pinchSharp`, p.pinchSharp);
      add(`${name}.memory`, (await memory(page)).mib);
    }
  }

  // Three canvases side by side share the budget.
  await page.evaluate((ids) => window.quilloryStore.setState({ panes: ids, activeId: ids[0] }), [
    canvases.paged,
    canvases.infinite,
    canvases.light,
  ]);
  await page.waitForFunction(() => document.querySelectorAll(".qy-canvas-area[data-view]").length === 3);
  await page.evaluate(whenSharp);
  const three = await memory(page);
  await page.close();

  const f = (key, unit) => fmt(stats(figures[key]), unit);
  const ratio = (a, b) => `x${(median(figures[a]) / median(figures[b])).toFixed(2)}`;
  console.log(`\nmedian (range) of ${ROUNDS} interleaved rounds; heavy = ${HEAVY} strokes, light = ${LIGHT}`);
  console.log(`wet ink canvas in use: ${figures.wet ? "yes" : "no (drawn by the layer)"}`);
  for (const name of ["paged", "infinite", "light"]) {
    const vs = name === "light" ? "" : ` | vs light ${ratio(`${name}.latency`, "light.latency")}`;
    console.log(`\n[${name}]`);
    console.log(`  input to ink, per move         ${f(`${name}.latency`)}  p95 ${f(`${name}.latencyP95`)}${vs}`);
    console.log(`  2 s stroke: longest frame      ${f(`${name}.strokeFrame`)}  longest task ${f(`${name}.strokeTask`)}`);
    for (const mode of ["point", "stroke"])
      console.log(
        `  eraser (${mode === "point" ? "part of a stroke" : "whole stroke"}) per move  handled ${f(`${name}.erase.${mode}.handled`)}  worst ${f(`${name}.erase.${mode}.handledMax`)}  to frame ${f(`${name}.erase.${mode}.framed`)}  release ${f(`${name}.erase.${mode}.release`)}`,
      );
    console.log(`  pan frames   p95 ${f(`${name}.panP95`)}  longest ${f(`${name}.panMax`)}  longest task ${f(`${name}.panTask`)}  to sharp ${f(`${name}.panSharp`)}`);
    console.log(`  pinch frames p95 ${f(`${name}.pinchP95`)}  longest ${f(`${name}.pinchMax`)}  longest task ${f(`${name}.pinchTask`)}  to sharp ${f(`${name}.pinchSharp`)}`);
    const growth = name === "light" ? "" : `  growth vs light ${ratio(`${name}.append`, "light.append")}`;
    console.log(`  one more stroke: release to frame ${f(`${name}.append`)}  to sharp ${f(`${name}.appendSharp`)}${growth}`);
    console.log(`  tile memory, this canvas shown ${f(`${name}.memory`, "MiB")}`);
  }
  console.log(`\ntile memory, three canvases side by side: ${three.mib.toFixed(1)} MiB in ${three.tiles} tiles (${three.renderers} renderers)`);
}

/** Other parts' cases: files beside this one that export `run`. */
async function otherCases() {
  const files = readdirSync(HERE)
    .filter((name) => name.endsWith(".mjs") && name !== "run.mjs")
    .sort();
  for (const name of files) {
    if (ONLY && ONLY !== name && ONLY !== name.replace(/\.mjs$/, "")) continue;
    const module = await import(pathToFileURL(path.join(HERE, name)).href);
    if (typeof module.run !== "function") continue;
    console.log(`\n== ${name}`);
    await module.run({ rounds: ROUNDS });
  }
}

async function main() {
  if (!ONLY || ONLY === "run" || ONLY === "run.mjs") {
    const work = mkdtempSync(path.join(tmpdir(), "qy-bench-canvas-"));
    const server = await startServer(work);
    const browser = await launchChromium();
    try {
      await canvasCases(browser, server.origin, server.token);
    } finally {
      await browser.close();
      server.child.kill();
      rmSync(work, { recursive: true, force: true });
    }
  }
  await otherCases();
}

await main();
