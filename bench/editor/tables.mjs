#!/usr/bin/env node
// Typing in table cells: one note with a paragraph, a 500 x 10 pipe table, a
// second paragraph and a 100 x 10 table in HTML form (one merged cell keeps
// it there), opened in a window of the real host. In rounds that alternate
// the order, keys are typed at the end of the paragraph between the tables,
// in a cell in the middle of the pipe table and in a cell in the middle of
// the HTML table, timing each key press to the next frame. Reports per place
// the median over rounds of the per-round median (and its range) and the
// cell/paragraph ratios. Needs `npm run build` in ui/ and a built host test
// server. Usage: node bench/editor/tables.mjs [rounds] [keys per round]
// [pipe table rows]; run it at 50 and 500 rows for the growth figure.

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { interleave, keyToFrameTimes, launchChromium, loadApp, median, ROOT, startServer } from "../lib/harness.mjs";

const UI = path.join(ROOT, "ui");

const ROUNDS = Number(process.argv[2] ?? 5);
const KEYS = Number(process.argv[3] ?? 40);
const PIPE_ROWS = Number(process.argv[4] ?? 500);

function pipeTable(rows, cols) {
  const lines = [`| ${Array.from({ length: cols }, (_, c) => `Head ${c}`).join(" | ")} |`, `|${"---|".repeat(cols)}`];
  for (let r = 1; r < rows; r++)
    lines.push(`| ${Array.from({ length: cols }, (_, c) => `cell ${r}.${c} **b**`).join(" | ")} |`);
  return lines.join("\n");
}

function htmlTable(rows, cols) {
  const lines = ["<table>", "  <thead>", `    <tr>${Array.from({ length: cols }, (_, c) => `<th>H${c}</th>`).join("")}</tr>`, "  </thead>", "  <tbody>"];
  lines.push(`    <tr><td colspan="2">merged</td>${Array.from({ length: cols - 2 }, (_, c) => `<td>m${c}</td>`).join("")}</tr>`);
  for (let r = 2; r < rows; r++)
    lines.push(`    <tr>${Array.from({ length: cols }, (_, c) => `<td>v ${r}.${c} <em>i</em></td>`).join("")}</tr>`);
  lines.push("  </tbody>", "</table>");
  return lines.join("\n");
}

const PARAGRAPH = "The paragraph between the tables, where plain typing is measured";

const NOTE = [
  "Opening paragraph of the note.",
  pipeTable(PIPE_ROWS, 10),
  PARAGRAPH,
  htmlTable(100, 10),
  "Closing paragraph.",
  "",
].join("\n\n");

/** Bundles a helper that finds the editor view of a DOM element, from inside ui/ where CodeMirror resolves. */
function bundleFinder(work) {
  const entry = path.join(UI, "build", "bench-tables-find.js");
  mkdirSync(path.dirname(entry), { recursive: true });
  writeFileSync(
    entry,
    'import { EditorView } from "@codemirror/view";\n' +
      "window.qyShow = (text, caret) => {\n" +
      '  const view = EditorView.findFromDOM(document.querySelector(".qy-editor-scroll[data-active]"));\n' +
      "  const at = view.state.doc.toString().indexOf(text);\n" +
      "  if (caret) { view.dispatch({ selection: { anchor: at + text.length }, scrollIntoView: true }); view.focus(); return; }\n" +
      // A position inside a table widget: scroll to where that much of the
      // widget lies, from the heights the editor has; called again until the
      // widget is drawn, as drawing it corrects the heights.
      "  const block = view.lineBlockAt(at);\n" +
      "  const part = (at - block.from) / Math.max(1, block.length);\n" +
      "  view.scrollDOM.scrollTop = block.top + part * block.height - view.scrollDOM.clientHeight / 2;\n" +
      "};\n",
  );
  const out = path.join(work, "find.bundle.js");
  execFileSync(path.join(UI, "node_modules/.bin/rolldown"), [entry, "--format", "iife", "--file", out, "--minify"], {
    cwd: UI,
    stdio: "ignore",
  });
  rmSync(entry);
  return out;
}

async function intoCell(page, text) {
  // Out of the cell typed in before: while a cell holds the focus the editor does not scroll away from it.
  await page.evaluate(() => {
    const active = document.activeElement;
    if (active instanceof HTMLElement && active.closest(".cm-table-wrap")) active.blur();
  });
  const cell = page.locator("[data-table-row]", { hasText: text });
  for (let tries = 0; (await cell.count()) === 0; tries++) {
    if (tries === 600) throw new Error(`no cell shows ${text}`);
    await page.evaluate((text) => window.qyShow(text, false), text);
    await page.waitForTimeout(200);
  }
  await cell.scrollIntoViewIfNeeded();
  await cell.click();
  await page.keyboard.press("End");
}

const PLACES = {
  paragraph: (page) => page.evaluate((text) => window.qyShow(text, true), PARAGRAPH),
  "pipe cell": (page) => intoCell(page, `cell ${Math.floor(PIPE_ROWS / 2)}.5`),
  "html cell": (page) => intoCell(page, "v 50.5"),
};

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-tables-"));
  const file = path.join(work, "tables.md");
  writeFileSync(file, NOTE);
  const finder = bundleFinder(work);
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true });
    const page = await context.newPage();
    await loadApp(page, origin, token);
    await page.evaluate(
      async ({ token, file }) =>
        fetch("/__test/emit", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
          body: JSON.stringify({ event: "quillory:open-file", payload: file, target: "main" }),
        }),
      { token, file },
    );
    await page.locator(".cm-table-wrap").first().waitFor({ timeout: 120_000 });
    await page.addScriptTag({ path: finder });
    const names = Object.keys(PLACES);
    const medians = await interleave(names, ROUNDS, async (name) => {
      await PLACES[name](page);
      await page.waitForTimeout(200);
      return keyToFrameTimes(page, KEYS);
    });
    const stats = (name) => {
      const xs = medians[name];
      return { med: median(xs), min: Math.min(...xs), max: Math.max(...xs) };
    };
    console.log(`${ROUNDS} rounds of ${KEYS} key presses per place; key press to next frame, ms (${PIPE_ROWS}-row pipe table, note ${NOTE.length} bytes)`);
    for (const name of names) {
      const { med, min, max } = stats(name);
      console.log(`${name.padEnd(10)} median ${med.toFixed(1).padStart(6)}  range ${min.toFixed(1)}-${max.toFixed(1)}`);
    }
    for (const name of ["pipe cell", "html cell"])
      console.log(`${name}/paragraph: ${(stats(name).med / stats("paragraph").med).toFixed(2)}`);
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
