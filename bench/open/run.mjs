#!/usr/bin/env node
// Opening many files at once through the real host: 200 small files dropped
// on a window with one tab, then 200 more dropped while those 200 are open
// (every open tab is re-probed). Reports ms and host commands per file, and
// the ratio to a reference run in the same page: file_identity plus
// read_text of every file, one after another, straight over the channel.
// Median of 3. Needs `npm ci` and `npm run build` in ui/ and a built host
// test server. Usage: node bench/open/run.mjs

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, loadApp, median, ROOT, startServer } from "../lib/harness.mjs";

const RUNS = 3;
const FILES = 200;



function makeFiles(dir, count) {
  mkdirSync(dir, { recursive: true });
  return Array.from({ length: count }, (_, i) => {
    const file = path.join(dir, `note-${i}.md`);
    writeFileSync(file, `# Note ${i}\n\nA small file.\n`);
    return file;
  });
}

/** Counts the page's host commands by name, leaving out the event poll. */
function countCommands() {
  const counts = new Map();
  const original = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    const m = /\/__ipc\/([a-z_]+)/.exec(url);
    if (m && m[1] !== "event_poll") counts.set(m[1], (counts.get(m[1]) ?? 0) + 1);
    return original(input, init);
  };
  window.qyBenchCounts = () => Object.fromEntries(counts);
  window.qyBenchReset = () => counts.clear();
}

async function dropAndWait(page, token, paths, tabsAfter) {
  await page.evaluate(() => window.qyBenchReset());
  const start = Date.now();
  await page.evaluate(
    async ({ token, paths }) =>
      fetch("/__test/emit", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
        body: JSON.stringify({ event: "quillory:drag-drop", payload: { paths, x: 0, y: 0 }, target: "main" }),
      }),
    { token, paths },
  );
  await page.waitForFunction((n) => document.querySelectorAll(".qy-tab").length === n, tabsAfter, {
    timeout: 600_000,
    polling: 10,
  });
  const ms = Date.now() - start;
  const counts = await page.evaluate(() => window.qyBenchCounts());
  return { ms, commands: Object.values(counts).reduce((a, b) => a + b, 0), counts };
}

async function reference(page, token, paths) {
  return page.evaluate(
    async ({ token, paths }) => {
      const call = (command, args) =>
        fetch(`/__ipc/${command}`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
          body: JSON.stringify(args),
        }).then((r) => r.text());
      const start = performance.now();
      for (const path of paths) {
        await call("file_identity", { path });
        await call("read_text", { path });
      }
      return performance.now() - start;
    },
    { token, paths },
  );
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-open-"));
  const first = makeFiles(path.join(work, "first"), FILES);
  const second = makeFiles(path.join(work, "second"), FILES);
  const browser = await launchChromium();
  const results = { empty: [], full: [], reference: [] };
  let counts = {};
  try {
    for (let run = 0; run < RUNS; run++) {
      // A fresh configuration each run: the window restores its last session.
      const { child, origin, token } = await startServer(path.join(work, `run-${run}`));
      const page = await browser.newPage();
      await page.addInitScript(countCommands);
      await loadApp(page, origin, token);
      results.reference.push(await reference(page, token, first));
      const empty = await dropAndWait(page, token, first, 1 + FILES);
      const full = await dropAndWait(page, token, second, 1 + 2 * FILES);
      results.empty.push(empty);
      results.full.push(full);
      counts = { empty: empty.counts, full: full.counts };
      await page.close();
      child.kill("SIGTERM");
    }
  } finally {
    await browser.close();
    rmSync(work, { recursive: true, force: true });
  }
  const ref = median(results.reference);
  console.log(`reference (file_identity + read_text in series): ${(ref / FILES).toFixed(2)} ms per file`);
  console.log("drop of 200 files          ms/file   commands/file   ratio to reference");
  for (const [label, key] of [["into a window with 1 tab", "empty"], ["with 200 tabs open", "full"]]) {
    const ms = median(results[key].map((r) => r.ms));
    const commands = median(results[key].map((r) => r.commands));
    console.log(
      `${label.padEnd(26)} ${(ms / FILES).toFixed(2).padStart(7)}   ${(commands / FILES).toFixed(2).padStart(13)}   ${(ms / ref).toFixed(2).padStart(8)}`,
    );
  }
  console.log("commands of the last run:", JSON.stringify(counts));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
