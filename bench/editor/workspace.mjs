#!/usr/bin/env node
// What the workspace costs while typing in a large note: key press to next
// frame in a generated 5 MB Markdown note (the same shape as run.mjs's) in a
// window of the real host,
//   (a) with the sidebar closed and with the outline sidebar open (the
//       status bar with its counts is on in both);
//       with the outline open, the page's layout work per key press from a
//       trace: objects in the layout tree and layout time (the object count
//       does not depend on the machine's load);
//   (b) in a bare CodeMirror editor with the note editor's grammar, with and
//       without the status bar's counting and a line showing the counts.
// Each pair is measured in interleaved rounds (the order alternating); the
// report gives the median of the round medians, their range, and the ratio.
// Needs a built UI and host test server. Usage: node bench/editor/workspace.mjs [rounds]

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { caretToMiddle, interleave, keyToFrameTimes, launchChromium, loadApp, median, settle, startServer } from "../lib/harness.mjs";
import { bundleInUi, makeNote } from "./sampleNote.mjs";

const SIZE = 5 * 1024 * 1024;
const ROUNDS = Number(process.argv[2] ?? 5);
const PRESSES = 60;

/** Key press to next frame, measured in the page from the keydown event. */
function typeAndMeasure(page) {
  return keyToFrameTimes(page, PRESSES);
}

/** Layout work per key press from a trace of 10 presses: mean layout ms and the largest layout tree. */
async function layoutPerKey(browser, page) {
  await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"] });
  for (let i = 0; i < 10; i++) {
    await page.keyboard.press("x");
    await settle(page);
  }
  const trace = JSON.parse((await browser.stopTracing()).toString());
  let layoutMs = 0;
  let objects = 0;
  for (const event of trace.traceEvents) {
    if (event.name !== "Layout" || event.ph !== "X") continue;
    layoutMs += event.dur / 1000;
    objects = Math.max(objects, event.args?.beginData?.totalObjects ?? 0);
  }
  return { layoutMs: layoutMs / 10, objects };
}

function report(title, rounds, [base, other]) {
  const fmt = (xs) =>
    `${median(xs).toFixed(1).padStart(6)} ms (range ${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`;
  console.log(title);
  console.log(`  ${base.padEnd(34)} ${fmt(rounds[base])}`);
  console.log(`  ${other.padEnd(34)} ${fmt(rounds[other])}`);
  console.log(`  ratio ${(median(rounds[other]) / median(rounds[base])).toFixed(2)}`);
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-workspace-"));
  const file = path.join(work, "large.md");
  writeFileSync(file, makeNote(SIZE));
  const counted = bundleInUi("countedBare.js", work);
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
    await page.locator(".qy-tab.active", { hasText: "large.md" }).waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-line").first().waitFor();
    await page.waitForTimeout(1500);

    let sidebarOpen = false;
    const app = await interleave(["sidebar closed", "outline sidebar open"], ROUNDS, async (variant) => {
      const wanted = variant !== "sidebar closed";
      if (wanted !== sidebarOpen) {
        await page.keyboard.press("Control+Shift+KeyL");
        sidebarOpen = wanted;
        if (wanted) await page.locator(".qy-outline-row").first().waitFor({ timeout: 120_000 });
        await page.waitForTimeout(1000);
      }
      await caretToMiddle(page, ".qy-editor-scroll[data-active] .cm-scroller");
      return typeAndMeasure(page);
    });
    if (!sidebarOpen) {
      await page.keyboard.press("Control+Shift+KeyL");
      await page.locator(".qy-outline-row").first().waitFor({ timeout: 120_000 });
      await page.waitForTimeout(1000);
    }
    await caretToMiddle(page, ".qy-editor-scroll[data-active] .cm-scroller");
    const layout = await layoutPerKey(browser, page);
    const outlineRows = await page.evaluate(() => document.querySelectorAll(".qy-outline-row").length);

    await page.addScriptTag({ path: counted });
    // Both bare editors are opened once; a round shows and types into one of them.
    await page.evaluate(
      async ({ token, file }) => {
        document.querySelector(".qy-app").style.display = "none";
        const reply = await fetch("/__ipc/read_text", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Quillory-Token": token, "X-Quillory-Window": "main" },
          body: JSON.stringify({ path: file }),
        });
        const text = await reply.text();
        for (const counted of [false, true]) {
          const parent = document.createElement("div");
          parent.id = counted ? "bench-counted" : "bench-bare";
          parent.style.cssText = "position:fixed;inset:40px 0 28px 0;display:none;";
          document.body.append(parent);
          window.qyCounted.open(text, parent, counted).dom.style.height = "100%";
        }
      },
      { token, file },
    );
    const bare = await interleave(["bare", "bare with counts"], ROUNDS, async (variant) => {
      const id = variant === "bare" ? "bench-bare" : "bench-counted";
      await page.evaluate((id) => {
        for (const other of ["bench-bare", "bench-counted"])
          document.getElementById(other).style.display = other === id ? "" : "none";
      }, id);
      await page.waitForTimeout(300);
      await caretToMiddle(page, `#${id} .cm-scroller`);
      return typeAndMeasure(page);
    });

    console.log(`note: ${(SIZE / 1024 / 1024).toFixed(0)} MB, ${outlineRows} outline rows in the page; ${ROUNDS} interleaved rounds of ${PRESSES} key presses in the middle`);
    console.log("key press to next frame, median of the round medians:");
    report("the application (status bar with counts on in both)", app, ["sidebar closed", "outline sidebar open"]);
    report("bare CodeMirror with the note grammar", bare, ["bare", "bare with counts"]);
    console.log(
      `layout per key press with the outline open: ${layout.layoutMs.toFixed(1)} ms, ${layout.objects} objects in the layout tree`,
    );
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
