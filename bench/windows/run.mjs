#!/usr/bin/env node
// A tab moved to another window through the host: from the source calling
// drop_tab until the target window shows the tab's text, for a 5 MB note,
// next to the same window opening the same note itself (read_text), in
// Chromium against the host's test server. Interleaved runs; median and
// range. Needs `npm ci` in ui/ and a built host.
// Usage: node bench/windows/run.mjs

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { makeNote } from "../editor/sampleNote.mjs";
import { launchChromium, loadApp, median, ROOT, startServer } from "../lib/harness.mjs";

const RUNS = 7;
const SIZE = 5 * 1024 * 1024;
const PAGE_FRAME = readFileSync(path.join(ROOT, "host/tests/desktop/page_frame.js"), "utf8");
// main at the left, win-0 beside it; the pointer on win-0's tab strip.
const SCREEN = {
  pointer: { x: 1500, y: 20 },
  sites: [
    { window: "main", left: 0, top: 0, right: 1100, bandBottom: 40, clientLeft: 0 },
    { window: "win-0", left: 1200, top: 0, right: 2300, bandBottom: 40, clientLeft: 1200 },
  ],
};

/** In the target page: resolves with the time the note's tab is active, filled and drawn. */
function watchShown(page) {
  return page.evaluate(
    (size) =>
      new Promise((resolve) => {
        const store = window.quilloryStore;
        let stop = () => {};
        const check = () => {
          const state = store.getState();
          const tab = state.tabs.find((t) => t.title === "note.md" && t.content.length === size);
          if (!tab || state.activeId !== tab.id) return;
          stop();
          const drawn = () => {
            const line = document.querySelector(".qy-editor-scroll[data-active] .cm-content .cm-line");
            if (line && line.textContent.length > 0) requestAnimationFrame(() => setTimeout(() => resolve(Date.now())));
            else requestAnimationFrame(drawn);
          };
          drawn();
        };
        stop = store.subscribe(check);
        check();
      }),
    SIZE,
  );
}

function closeNote(page) {
  return page.evaluate(() => {
    const state = window.quilloryStore.getState();
    const tab = state.tabs.find((t) => t.title === "note.md");
    if (tab) state.closeTab(tab.id);
  });
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-windows-"));
  const note = path.join(work, "note.md");
  writeFileSync(note, makeNote(SIZE));
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const source = await browser.newPage();
    await loadApp(source, origin, token);
    const target = await browser.newPage();
    const ready = target.waitForResponse((r) => new URL(r.url()).pathname === "/__ipc/window_ready" && r.ok(), {
      timeout: 90_000,
    });
    await target.goto(`${origin}index.html?window=win-0#token=${token}`);
    await ready;
    await source.evaluate(
      async ({ token, screen }) =>
        fetch("/__test/screen", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
          body: JSON.stringify(screen),
        }),
      { token, screen: SCREEN },
    );

    const moved = [];
    const opened = [];
    for (let run = 0; run < RUNS; run++) {
      // Moved: the source holds the note; the target shows it after drop_tab.
      await source.evaluate((file) => window.quilloryStore.getState().openPaths([file]), note);
      let shown = watchShown(target);
      const start = await source.evaluate(
        async ({ token, frameSource }) => {
          const frame = new Function(`return (${frameSource})`)();
          const state = window.quilloryStore.getState();
          const tab = state.tabs.find((t) => t.id === state.activeId);
          const t0 = Date.now();
          const r = await fetch("/__ipc/drop_tab", {
            method: "POST",
            headers: { "Content-Type": "application/x-quillory-frame", "X-Quillory-Token": token },
            body: frame({}, "payload", JSON.stringify(tab)),
          });
          if ((await r.text()) !== '"adopted"') throw new Error("the tab was not adopted");
          state.detachTab(tab.id);
          return t0;
        },
        { token, frameSource: PAGE_FRAME },
      );
      moved.push((await shown) - start);
      await closeNote(target);

      // Opened: the target reads the same note itself.
      shown = watchShown(target);
      const t0 = await target.evaluate((file) => {
        const t = Date.now();
        void window.quilloryStore.getState().openPaths([file]);
        return t;
      }, note);
      opened.push((await shown) - t0);
      await closeNote(target);
    }
    const row = (name, xs) =>
      `${name.padEnd(34)} ${median(xs).toFixed(0).padStart(7)} ms   (${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)})`;
    console.log(`5 MB note, ${RUNS} interleaved runs: median (range)`);
    console.log(row("moved through the host (drop_tab)", moved));
    console.log(row("opened with read_text", opened));
    console.log(`ratio moved / opened: ${(median(moved) / median(opened)).toFixed(2)}`);
  } finally {
    await browser.close();
    child.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
