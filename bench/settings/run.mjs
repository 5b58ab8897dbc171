#!/usr/bin/env node
// Settings changes with many large tabs open: 20 notes of 1 MB in a window of
// the real host, the settings window open over them. Three actions:
//   (a) a 5 s drag on the "Content width" slider (moves every editor live),
//   (b) a 5 s drag on the texture "Strength" slider (stores on every step),
//       and on "Caret smoothing strength" (stores on every step, no peek),
//   (c) typing 20 keys into "Default indentation" (a setting that rebuilds editors),
// each against a reference of the same pointer drag or typing over an empty
// spot of the same page. Reports, as the median and range of interleaved
// runs: frames dropped (rAF gaps over 1.5 frames, counted in missed frames),
// session writes (write_text of session.json), editor rebuilds (new
// .cm-editor elements) and settings changes stored. Needs `npm run build` in
// ui/ and a built host test server. Usage: node bench/settings/run.mjs [runs]

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, median, startServer } from "../lib/harness.mjs";

const RUNS = Number(process.argv[2] ?? 3);
const TABS = 20;
const SIZE = 1024 * 1024;
const DRAG_MS = 5000;
const FRAME_MS = 1000 / 60;

function makeNote(n) {
  const parts = [];
  for (let i = 0, length = 0; length < SIZE; i++) {
    const part = `## Note ${n} section ${i}\n\nSome *emphasis*, **strong** and \`code\`.\n\n* item\n    * nested\n\n> quote\n\n`;
    parts.push(part);
    length += part.length;
  }
  return parts.join("").slice(0, SIZE);
}

/** In the page: starts counting frames, editor rebuilds and settings changes. */
function startCounting() {
  const state = { frames: [], rebuilds: 0, changes: 0, running: true };
  const tick = (t) => {
    state.frames.push(t);
    if (state.running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  state.observer = new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes)
        if (node instanceof Element && (node.matches(".cm-editor") || node.querySelector(".cm-editor"))) state.rebuilds++;
  });
  state.observer.observe(document.querySelector(".qy-main"), { childList: true, subtree: true });
  let last = window.quilloryStore.getState().settings;
  state.unsubscribe = window.quilloryStore.subscribe((s) => {
    if (s.settings !== last) state.changes++;
    last = s.settings;
  });
  window.qyBench = state;
}

function stopCounting(frameMs) {
  const state = window.qyBench;
  state.running = false;
  state.observer.disconnect();
  state.unsubscribe();
  let dropped = 0;
  for (let i = 1; i < state.frames.length; i++) {
    const gap = state.frames[i] - state.frames[i - 1];
    if (gap > 1.5 * frameMs) dropped += Math.round(gap / frameMs) - 1;
  }
  return { dropped, rebuilds: state.rebuilds, changes: state.changes };
}

async function measure(page, sessionWrites, action) {
  await page.evaluate(startCounting);
  const before = sessionWrites.count;
  await action();
  // The session writer runs 400 ms after the last change: let it finish.
  await page.waitForTimeout(1200);
  const counts = await page.evaluate(stopCounting, FRAME_MS);
  return { ...counts, writes: sessionWrites.count - before };
}

/** Moves the pointer back and forth across `box` for DRAG_MS with the button held (or not). */
async function drag(page, box, hold) {
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + 2, y);
  if (hold) await page.mouse.down();
  const start = Date.now();
  for (let i = 0; Date.now() - start < DRAG_MS; i++) {
    const fraction = (Math.sin(i / 20) + 1) / 2;
    await page.mouse.move(box.x + 2 + fraction * (box.width - 4), y);
  }
  if (hold) await page.mouse.up();
}

async function typeInto(page, locator) {
  await locator.click();
  for (let i = 0; i < 20; i++) {
    await page.keyboard.press(i % 2 === 0 ? "Backspace" : String(1 + ((i + 2) % 8)));
    await page.waitForTimeout(60);
  }
  await locator.blur();
}

async function openSection(page, section, expander) {
  await page.locator(`.qy-settings-nav [data-section="${section}"]`).click();
  await page.waitForFunction((name) => document.querySelector(".qy-settings-heading")?.textContent === name, section);
  if (expander) await page.locator(".qy-expander-header", { hasText: expander }).click();
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-settings-"));
  const files = Array.from({ length: TABS }, (_, n) => {
    const file = path.join(work, `note-${n}.md`);
    writeFileSync(file, makeNote(n));
    return file;
  });
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const sessionWrites = { count: 0 };
    page.context().on("request", (request) => {
      if (new URL(request.url()).pathname === "/__ipc/write_text" && (request.postData() ?? "").includes("session.json"))
        sessionWrites.count++;
    });
    await page.goto(`${origin}index.html#token=${token}`);
    await page.locator(".qy-tab").first().waitFor();
    await page.evaluate((paths) => window.quilloryStore.getState().openPaths(paths), files);
    await page.waitForFunction((n) => window.quilloryStore.getState().tabs.length >= n, TABS);
    await page.waitForTimeout(2000);
    await page.locator('.qy-ribbon [aria-label="Settings"]').click();

    const results = { width: [], caret: [], strength: [], indent: [], widthRef: [], strengthRef: [], indentRef: [] };
    await page.evaluate(() => window.quilloryStore.getState().setSettings({ bgTexture: "paper" }));
    for (let run = 0; run < RUNS; run++) {
      await openSection(page, "Editor", "Text layout");
      const width = page.getByRole("slider", { name: "Content width" });
      const widthBox = await width.boundingBox();
      results.width.push(await measure(page, sessionWrites, () => drag(page, widthBox, true)));
      results.widthRef.push(
        await measure(page, sessionWrites, () => drag(page, { ...widthBox, y: widthBox.y - 40 }, false)),
      );
      const caret = page.getByRole("slider", { name: "Caret smoothing strength" });
      results.caret.push(await measure(page, sessionWrites, async () => drag(page, await caret.boundingBox(), true)));
      const indent = page.getByRole("spinbutton", { name: "Default indentation" });
      // From 4 each run, so the typing ends on another value (6) and rebuilds once.
      await page.evaluate(() => window.quilloryStore.getState().setSettings({ indentation: 4 }));
      await page.waitForTimeout(1000);
      results.indent.push(await measure(page, sessionWrites, () => typeInto(page, indent)));
      const search = page.locator(".qy-settings-nav");
      results.indentRef.push(await measure(page, sessionWrites, () => typeInto(page, search)));

      await openSection(page, "Appearance", "Texture");
      const strength = page.getByRole("slider", { name: "Strength" });
      const strengthBox = await strength.boundingBox();
      results.strength.push(await measure(page, sessionWrites, () => drag(page, strengthBox, true)));
      results.strengthRef.push(
        await measure(page, sessionWrites, () => drag(page, { ...strengthBox, y: strengthBox.y - 40 }, false)),
      );
    }

    const stat = (runs, key) => {
      const values = runs.map((run) => run[key]);
      return `${String(median(values)).padStart(5)} (${Math.min(...values)}-${Math.max(...values)})`.padEnd(16);
    };
    console.log(`${TABS} tabs of ${SIZE / 1024 / 1024} MB, ${RUNS} interleaved runs; median (range)`);
    console.log(`${"".padEnd(34)}${"frames dropped".padEnd(16)}${"session writes".padEnd(16)}${"editor rebuilds".padEnd(16)}${"stored changes".padEnd(16)}`);
    const row = (label, runs) =>
      console.log(label.padEnd(34) + ["dropped", "writes", "rebuilds", "changes"].map((key) => stat(runs, key)).join(""));
    row("content width drag, 5 s", results.width);
    row("  reference: pointer moves only", results.widthRef);
    row("caret smoothing drag (no peek), 5 s", results.caret);
    row("texture strength drag, 5 s", results.strength);
    row("  reference: pointer moves only", results.strengthRef);
    row("indentation, 20 keys", results.indent);
    row("  reference: 20 keys elsewhere", results.indentRef);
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
