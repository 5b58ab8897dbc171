#!/usr/bin/env node
// Typing in a large note: a generated 5 MB Markdown note (headings, lists,
// emphasis, links, code fences, tables) opened in a window of the real host
// with live preview, against bare CodeMirror 6 editors (Markdown language
// only: CodeMirror's default one, and the editor's own GFM grammar) on the
// same text in the same page. Reports (a) ms from asking for
// the note to the first frame that shows it (both include reading the file
// through the host) and (b) median and 95th percentile ms from a key press
// to the next frame over 200 presses in the middle of the note, and the
// ratios. Then (c) the key-to-frame median with the full window chrome
// mounted (title bar, ribbon with its menus bar, editing ribbon, status bar
// when present) against the same window with the chrome taken out of the
// layout, in interleaved rounds, as the median and range of the rounds'
// medians. Needs `npm ci` and `npm run build` in ui/ and a built host test
// server. Usage: node bench/editor/run.mjs [presses] [chrome rounds] [chrome presses]

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { keyToFrameTimes, launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";
import { bundleInUi, makeNote } from "./sampleNote.mjs";

const SIZE = 5 * 1024 * 1024;
// Fewer presses and rounds give a quicker, rougher figure on a busy machine.
const PRESSES = Number(process.argv[2] ?? 200);
const CHROME_ROUNDS = Number(process.argv[3] ?? 5);
const CHROME_PRESSES = Number(process.argv[4] ?? 100);

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];




/** In the page: resolves with the time of the frame after the one that first shows `selector` (with `title` active). */
function frameShowing(selector, title) {
  return new Promise((resolve) => {
    const check = () => {
      const tab = title ? document.querySelector(".qy-tab.active")?.textContent?.includes(title) : true;
      if (tab && document.querySelector(selector)) requestAnimationFrame(() => setTimeout(() => resolve(performance.now())));
      else requestAnimationFrame(check);
    };
    check();
  });
}

async function openInApp(page, token, file) {
  return page.evaluate(
    async ({ token, file, frameShowing }) => {
      const waitFrame = new Function(`return (${frameShowing})`)();
      const start = performance.now();
      await fetch("/__test/emit", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
        body: JSON.stringify({ event: "quillory:open-file", payload: file, target: "main" }),
      });
      return (await waitFrame(".qy-editor-scroll[data-active] .cm-line", "large.md")) - start;
    },
    { token, file, frameShowing: frameShowing.toString() },
  );
}

async function openBare(page, token, file, id, sameLanguage) {
  return page.evaluate(
    async ({ token, file, frameShowing, id, sameLanguage }) => {
      const waitFrame = new Function(`return (${frameShowing})`)();
      document.querySelector(".qy-app").style.display = "none";
      window.qyBareView?.destroy();
      document.querySelectorAll(".qy-bare").forEach((old) => old.remove());
      const parent = document.createElement("div");
      parent.id = id;
      parent.className = "qy-bare";
      parent.style.cssText = "position:fixed;inset:40px 0 0 0;";
      document.body.append(parent);
      const start = performance.now();
      const reply = await fetch("/__ipc/read_text", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillory-Token": token, "X-Quillory-Window": "main" },
        body: JSON.stringify({ path: file }),
      });
      const view = window.qyBare.open(await reply.text(), parent, sameLanguage);
      window.qyBareView = view;
      view.scrollDOM.style.height = "100%";
      view.dom.style.height = "100%";
      return (await waitFrame(`#${id} .cm-line`)) - start;
    },
    { token, file, frameShowing: frameShowing.toString(), id, sameLanguage },
  );
}

/** Puts the caret in the middle of the note in the editor under `selector` and focuses it. */
async function caretToMiddle(page, selector) {
  await page.evaluate((selector) => {
    const view = window.qyBare.find(document.querySelector(selector));
    const middle = view.state.doc.lineAt(Math.floor(view.state.doc.length / 2)).to;
    view.dispatch({ selection: { anchor: middle }, scrollIntoView: true });
    view.focus();
  }, selector);
  await page.waitForTimeout(300);
}

/** Key press to next frame, measured in the page from the keydown event. */
function typeAndMeasure(page, presses = PRESSES) {
  return keyToFrameTimes(page, presses);
}

/** Shows the window chrome, or takes it out of the layout (its components stay mounted). */
async function setChrome(page, shown) {
  await page.evaluate((shown) => {
    const id = "qy-bench-no-chrome";
    document.getElementById(id)?.remove();
    if (shown) return;
    const style = document.createElement("style");
    style.id = id;
    style.textContent = ".qy-titlebar, .qy-ribbon, .qy-editing-ribbon, .qy-statusbar { display: none !important; }";
    document.head.append(style);
  }, shown);
  await page.waitForTimeout(300);
}

/** Interleaved rounds with and without the chrome; each round's median key-to-frame. */
async function chromeRounds(page) {
  const withChrome = [];
  const without = [];
  for (let round = 0; round < CHROME_ROUNDS; round++) {
    for (const shown of round % 2 ? [false, true] : [true, false]) {
      await setChrome(page, shown);
      await page.locator(".qy-editor-scroll[data-active] .cm-content").focus();
      const times = await typeAndMeasure(page, CHROME_PRESSES);
      (shown ? withChrome : without).push(percentile(times, 0.5));
    }
  }
  await setChrome(page, true);
  return { withChrome, without };
}

const spread = (xs) => `${percentile(xs, 0.5).toFixed(1)} (${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`;

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-editor-"));
  const file = path.join(work, "large.md");
  writeFileSync(file, makeNote(SIZE));
  const bundle = bundleInUi("bare.js", work);
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    // The reference editor is injected as an inline script, which the app's policy forbids.
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true });
    const page = await context.newPage();
    await loadApp(page, origin, token);
    await page.waitForTimeout(1000);
    await page.addScriptTag({ path: bundle });
    const appOpen = await openInApp(page, token, file);
    await caretToMiddle(page, ".qy-editor-scroll[data-active]");
    const appKeys = await typeAndMeasure(page);
    console.log(`app: open ${appOpen.toFixed(1)} ms, key to frame median ${percentile(appKeys, 0.5).toFixed(1)} ms`);
    const chrome = await chromeRounds(page);
    const chromeParts = await page.evaluate(() =>
      [".qy-titlebar", ".qy-ribbon", ".qy-editing-ribbon", ".qy-statusbar"].filter((s) => document.querySelector(s)),
    );
    const bareOpen = await openBare(page, token, file, "bare", false);
    await caretToMiddle(page, "#bare");
    const bareKeys = await typeAndMeasure(page);
    const sameOpen = await openBare(page, token, file, "bare-same", true);
    await caretToMiddle(page, "#bare-same");
    const sameKeys = await typeAndMeasure(page);
    const cell = (x, w = 9) => x.toFixed(1).padStart(w);
    const ratio = (a, b) => (a / b).toFixed(2).padStart(7);
    const row = (label, app, bare, same) =>
      console.log(`${label.padEnd(24)} ${cell(app)} ${cell(bare)} ${ratio(app, bare)} ${cell(same)} ${ratio(app, same)}`);
    console.log(`note: ${(SIZE / 1024 / 1024).toFixed(0)} MB, ${PRESSES} key presses in the middle`);
    console.log("bare: CodeMirror's default Markdown; same-grammar: bare with the editor's GFM grammar");
    console.log(`${"".padEnd(24)} ${"app ms".padStart(9)} ${"bare ms".padStart(9)} ${"ratio".padStart(7)} ${"same ms".padStart(9)} ${"ratio".padStart(7)}`);
    row("open to first frame", appOpen, bareOpen, sameOpen);
    row("key to frame, median", percentile(appKeys, 0.5), percentile(bareKeys, 0.5), percentile(sameKeys, 0.5));
    row("key to frame, 95th pct", percentile(appKeys, 0.95), percentile(bareKeys, 0.95), percentile(sameKeys, 0.95));
    console.log();
    console.log(`window chrome: ${chromeParts.join(", ")}; ${CHROME_ROUNDS} interleaved rounds of ${CHROME_PRESSES} presses`);
    console.log(`key to frame, median ms (range) with chrome    ${spread(chrome.withChrome)}`);
    console.log(`key to frame, median ms (range) without chrome ${spread(chrome.without)}`);
    console.log(`ratio with / without ${(percentile(chrome.withChrome, 0.5) / percentile(chrome.without, 0.5)).toFixed(2)}`);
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
