#!/usr/bin/env node
// What document links, find and spelling cost, in a window of the real host:
//   (a) time to first backlinks: a workspace of 2000 notes with 20 links
//       each, from opening a note with the Wikilinks tab shown to its first
//       backlink on screen, next to the bare reading of that folder from the
//       same page (the folder search and every file read, 8 at a time);
//   (b) key press to next frame in a note with 500 links, next to the same
//       note with the links written as plain text;
//   (c) key press to next frame in a 5 MB note with the find bar open on a
//       one-letter query, and with spelling on, each next to the same note
//       with find closed and spelling off.
// Pairs run in interleaved rounds (order alternating); the report gives the
// median of the round medians, their range and the ratio.
// Needs a built UI and host test server. Usage: node bench/links/run.mjs [rounds]

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { caretToMiddle, interleave as interleaveRounds, keyToFrameTimes, launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";
import { makeNote } from "../editor/sampleNote.mjs";

const ROUNDS = Number(process.argv[2] ?? 3);
const PRESSES = 40;
const NOTES = 2000;
const LINKS_PER_NOTE = 20;

function writeWorkspace(folder) {
  for (let i = 0; i < NOTES; i++) {
    const links = [];
    for (let k = 1; k <= LINKS_PER_NOTE; k++) links.push(`[[note${(i + k * 97) % NOTES}]]`);
    const sub = path.join(folder, `part${i % 20}`);
    mkdirSync(sub, { recursive: true });
    writeFileSync(path.join(sub, `note${i}.md`), `# Note ${i}\n\nSee ${links.join(", ")}.\n`);
  }
}

function linkNote(plain) {
  const lines = [];
  for (let i = 0; i < 500; i++)
    lines.push(plain ? `A line with ((page ${i})) in it and more words.` : `A line with [[page ${i}]] in it and more words.`);
  return lines.join("\n\n") + "\n";
}

async function openFile(page, token, file) {
  await page.evaluate(
    async ({ token, file }) =>
      fetch("/__test/emit", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
        body: JSON.stringify({ event: "quillory:open-file", payload: file, target: "main" }),
      }),
    { token, file },
  );
  await page.locator(".qy-tab.active", { hasText: path.basename(file) }).waitFor({ timeout: 120_000 });
  await page.locator(".qy-editor-scroll[data-active] .cm-line").first().waitFor();
}

const interleave = (variants, measure) => interleaveRounds(variants, ROUNDS, measure);

function report(title, rounds, [base, other]) {
  const fmt = (xs) =>
    `${median(xs).toFixed(1).padStart(7)} ms (range ${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`;
  console.log(title);
  console.log(`  ${base.padEnd(40)} ${fmt(rounds[base])}`);
  console.log(`  ${other.padEnd(40)} ${fmt(rounds[other])}`);
  console.log(`  ratio ${(median(rounds[other]) / median(rounds[base])).toFixed(2)}`);
}

async function newApp(browser, origin, token) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await loadApp(page, origin, token);
  return { context, page };
}

async function firstBacklinks(browser, origin, token, note) {
  const { context, page } = await newApp(browser, origin, token);
  if ((await page.locator(".qy-sidebar[aria-hidden]").count()) > 0) await page.keyboard.press("Control+Shift+KeyL");
  await page.getByRole("tab", { name: "Wikilinks" }).click();
  const start = Date.now();
  await openFile(page, token, note);
  await page.locator(".qy-backlink").first().waitFor({ timeout: 300_000 });
  const elapsed = Date.now() - start;
  await context.close();
  return elapsed;
}

async function bareRead(browser, origin, token, folder) {
  const { context, page } = await newApp(browser, origin, token);
  const elapsed = await page.evaluate(
    async ({ token, folder }) => {
      const call = async (command, args) =>
        fetch(`/__ipc/${command}`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Quillory-Token": token, "X-Quillory-Window": "main" },
          body: JSON.stringify(args),
        });
      const start = performance.now();
      const docs = await (await call("find_docs", { root: folder, query: "", limit: 2000 })).json();
      let next = 0;
      const worker = async () => {
        while (next < docs.length) await (await call("read_text", { path: docs[next++].path })).text();
      };
      await Promise.all(Array.from({ length: 8 }, worker));
      return performance.now() - start;
    },
    { token, folder },
  );
  await context.close();
  return elapsed;
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-links-"));
  const folder = path.join(work, "workspace");
  writeWorkspace(folder);
  const linked = path.join(work, "linked.md");
  const plain = path.join(work, "plain.md");
  const large = path.join(work, "large.md");
  writeFileSync(linked, linkNote(false));
  writeFileSync(plain, linkNote(true));
  writeFileSync(large, makeNote(5 * 1024 * 1024));
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const note = path.join(folder, "part0", "note0.md");
    const backlinks = await interleave(["bare folder read", "first backlinks"], (variant) =>
      variant === "first backlinks" ? firstBacklinks(browser, origin, token, note) : bareRead(browser, origin, token, folder),
    );

    const { page } = await newApp(browser, origin, token);
    await openFile(page, token, plain);
    await openFile(page, token, linked);
    const links = await interleave(["500 links as plain text", "500 links"], async (variant) => {
      await page.locator(".qy-tab", { hasText: variant === "500 links" ? "linked.md" : "plain.md" }).click();
      await page.waitForTimeout(500);
      await caretToMiddle(page);
      return keyToFrameTimes(page, PRESSES);
    });

    await openFile(page, token, large);
    await page.waitForTimeout(1500);
    let findOpen = false;
    const find = await interleave(["find closed", "find open on \"e\""], async (variant) => {
      const wanted = variant !== "find closed";
      if (wanted && !findOpen) {
        await page.keyboard.press("Control+f");
        await page.getByRole("textbox", { name: "Find" }).fill("e");
        await page.waitForFunction(() => /\d+ of \d+/.test(document.querySelector(".qy-find-count")?.textContent ?? ""), null, { timeout: 120_000 });
      } else if (!wanted && findOpen) {
        await page.getByRole("button", { name: "Close Find" }).click();
      }
      findOpen = wanted;
      await caretToMiddle(page);
      return keyToFrameTimes(page, PRESSES);
    });
    if (findOpen) await page.getByRole("button", { name: "Close Find" }).click();

    const spellingOn = () => page.evaluate(() => window.quilloryStore.getState().settings.spellcheck);
    const spelling = await interleave(["spelling off", "spelling on"], async (variant) => {
      if ((await spellingOn()) !== (variant === "spelling on")) await page.keyboard.press("Alt+F7");
      await caretToMiddle(page);
      await page.waitForTimeout(800);
      return keyToFrameTimes(page, PRESSES);
    });

    console.log(`workspace: ${NOTES} notes with ${LINKS_PER_NOTE} links each; ${ROUNDS} interleaved rounds, ${PRESSES} key presses per round`);
    report("time to first backlinks (from opening the note, Wikilinks tab shown)", backlinks, ["bare folder read", "first backlinks"]);
    report("key press to next frame, note with 500 links", links, ["500 links as plain text", "500 links"]);
    report("key press to next frame, 5 MB note", find, ["find closed", "find open on \"e\""]);
    report("key press to next frame, 5 MB note", spelling, ["spelling off", "spelling on"]);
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
