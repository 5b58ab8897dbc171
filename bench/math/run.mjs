#!/usr/bin/env node
// Typing in notes full of formulas: notes of 50 KB, of 2000 inline formulas
// and 200 formula blocks (about 230 KB), and of 5 MB, each with formulas
// (one inline formula per paragraph, a three-line block after every tenth)
// and as the same text with every formula replaced by plain letters of the
// same length. All six are opened as tabs of one window of the real host;
// then, in rounds that interleave the notes, the caret goes to the end of a
// paragraph in the middle and keys are typed, timing each key press to the
// next frame. Reports per note the median over rounds of the per-round median
// (and its range), the math/plain ratio per size, and the growth from 50 KB
// to 5 MB. Needs `npm run build` in ui/ and a built host test server.
// Usage: node bench/math/run.mjs [rounds] [keys per round]

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { keyToFrameTimes, launchChromium, loadApp, median, ROOT, startServer } from "../lib/harness.mjs";

const UI = path.join(ROOT, "ui");
const ROUNDS = Number(process.argv[2] ?? 5);
const KEYS = Number(process.argv[3] ?? 40);

const FORMULAS = [
  "$x_{i}^2 + \\alpha$",
  "$\\frac{a}{b}$",
  "$\\sqrt{n+1}$",
  "$e^{i\\pi} = -1$",
];
const BLOCK = "$$\n\\sum_{k=1}^{n} k^2 = \\frac{n(n+1)(2n+1)}{6}\n$$\n\n";

/** A note of `paragraphs` paragraphs (or up to `bytes`), with its formulas or letters in their place. */
function makeNote({ paragraphs = Infinity, bytes = Infinity }, withMath) {
  const parts = [];
  let length = 0;
  for (let i = 0; i < paragraphs && length < bytes; i++) {
    const formula = FORMULAS[i % FORMULAS.length];
    const inline = withMath ? formula : "x".repeat(formula.length);
    let part = `Paragraph ${i} holds a value ${inline} that the text around it explains in a few plain words.\n\n`;
    if (i % 10 === 9) part += withMath ? BLOCK : BLOCK.replace(/[^\n]/g, "y");
    parts.push(part);
    length += part.length;
  }
  return parts.join("");
}

const NOTES = [
  { name: "50kb", size: { bytes: 50 * 1024 } },
  { name: "2000f", size: { paragraphs: 2000 } },
  { name: "5mb", size: { bytes: 5 * 1024 * 1024 } },
].flatMap(({ name, size }) => [
  { file: `${name}-math.md`, size, math: true },
  { file: `${name}-plain.md`, size, math: false },
]);

/** Bundles the helper that finds the editor view of a DOM element, from inside ui/ where CodeMirror resolves. */
function bundleFinder(work) {
  const entry = path.join(UI, "build", "bench-math-find.js");
  mkdirSync(path.dirname(entry), { recursive: true });
  writeFileSync(
    entry,
    'import { EditorView } from "@codemirror/view";\nwindow.qyFind = (dom) => EditorView.findFromDOM(dom);\n',
  );
  const out = path.join(work, "find.bundle.js");
  execFileSync(
    path.join(UI, "node_modules/.bin/rolldown"),
    [entry, "--format", "iife", "--file", out, "--minify"],
    {
      cwd: UI,
      stdio: "ignore",
    },
  );
  rmSync(entry);
  return out;
}

async function showNote(page, token, file) {
  await page.evaluate(
    async ({ token, file }) => {
      await fetch("/__test/emit", {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          "X-Quillory-Token": token,
        },
        body: JSON.stringify({
          event: "quillory:open-file",
          payload: file,
          target: "main",
        }),
      });
    },
    { token, file },
  );
  await page
    .locator(".qy-tab.active", { hasText: path.basename(file) })
    .waitFor({ timeout: 120_000 });
  await page
    .locator(".qy-editor-scroll[data-active] .cm-line")
    .first()
    .waitFor();
}

/** The caret to the end of the paragraph line nearest the middle, outside every formula. */
async function caretToMiddle(page) {
  await page.evaluate(() => {
    const view = window.qyFind(
      document.querySelector(".qy-editor-scroll[data-active]"),
    );
    let line = view.state.doc.lineAt(Math.floor(view.state.doc.length / 2));
    while (!line.text.startsWith("Paragraph"))
      line = view.state.doc.line(line.number + 1);
    view.dispatch({ selection: { anchor: line.to }, scrollIntoView: true });
    view.focus();
  });
  await page.waitForTimeout(300);
}

function typeAndMeasure(page) {
  return keyToFrameTimes(page, KEYS);
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-math-"));
  for (const note of NOTES) {
    note.path = path.join(work, note.file);
    writeFileSync(note.path, makeNote(note.size, note.math));
  }
  const finder = bundleFinder(work);
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
      bypassCSP: true,
    });
    const page = await context.newPage();
    await loadApp(page, origin, token);
    await page.addScriptTag({ path: finder });
    for (const note of NOTES) await showNote(page, token, note.path);
    const medians = new Map(NOTES.map((note) => [note.file, []]));
    for (let round = 0; round < ROUNDS; round++) {
      // Alternate the order so neither kind always runs first.
      const order = round % 2 ? [...NOTES].reverse() : NOTES;
      for (const note of order) {
        await showNote(page, token, note.path);
        await caretToMiddle(page);
        medians.get(note.file).push(median(await typeAndMeasure(page)));
      }
    }
    const stats = (file) => {
      const xs = medians.get(file);
      return { med: median(xs), min: Math.min(...xs), max: Math.max(...xs) };
    };
    console.log(
      `${ROUNDS} rounds of ${KEYS} key presses per note; key press to next frame, ms`,
    );
    console.log(
      `${"note".padEnd(18)} ${"bytes".padStart(9)} ${"median".padStart(8)} ${"range".padStart(13)}`,
    );
    for (const note of NOTES) {
      const { med, min, max } = stats(note.file);
      const bytes = makeNote(note.size, note.math).length;
      console.log(
        `${note.file.padEnd(18)} ${String(bytes).padStart(9)} ${med.toFixed(1).padStart(8)} ${`${min.toFixed(1)}-${max.toFixed(1)}`.padStart(13)}`,
      );
    }
    for (const name of ["50kb", "2000f", "5mb"]) {
      const ratio =
        stats(`${name}-math.md`).med / stats(`${name}-plain.md`).med;
      console.log(`math/plain at ${name}: ${ratio.toFixed(2)}`);
    }
    for (const kind of ["math", "plain"]) {
      const growth = stats(`5mb-${kind}.md`).med / stats(`50kb-${kind}.md`).med;
      console.log(`growth 50 KB -> 5 MB, ${kind}: ${growth.toFixed(2)}x`);
    }
  } finally {
    await browser.close();
    child.kill("SIGTERM");
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
