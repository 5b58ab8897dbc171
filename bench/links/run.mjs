#!/usr/bin/env node
// What document links, find and spelling cost, in a window of the real host:
//   (a) time to first backlinks: a workspace of 2000 notes with 20 links
//       each, from opening a note with the Wikilinks tab shown to its first
//       backlink on screen, next to the bare reading of that folder from the
//       same page (the folder search and every file read, 8 at a time);
//   (b) key press to next frame in a note with 500 links, next to the same
//       note with the links written as plain text;
//   (c) key press to next frame with the find bar open on a one-letter
//       query, and with spelling on, each next to the same note with find
//       closed and spelling off, in a 50 KB and a 5 MB note (the growth);
//       and the time from typing that query to its count on screen.
// Pairs run in interleaved rounds (order alternating); each section reports
// the median of the round medians, their range and the ratio as soon as it
// ends. Every section runs in a page of its own, in a folder of its own (so
// no section's workspace loads behind another's), and is tried again once
// when its page fails under load; a section that fails twice is reported as
// such and the others still run.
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

const NOTE_SIZES = { "50 KB": 50 * 1024, "5 MB": 5 * 1024 * 1024 };
const summary = {};

const fmt = (xs) =>
  `${median(xs).toFixed(1).padStart(7)} ms (range ${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`;

/** Runs one section, once more when its page fails; a second failure is reported and the run goes on. */
async function section(name, run) {
  for (let attempt = 1; attempt <= 2; attempt++) {
    try {
      await run();
      return;
    } catch (error) {
      console.log(`${name}: attempt ${attempt} failed: ${String(error?.message ?? error).split("\n")[0]}`);
    }
  }
  console.log(`${name}: not measured`);
}

/** Runs `use` with a page of its own, closed afterwards whatever happens. */
async function withApp(browser, origin, token, use) {
  const { context, page } = await newApp(browser, origin, token);
  try {
    await use(page);
  } finally {
    await context.close().catch(() => {});
  }
}

/** Opens the find bar on `query`; returns the time from filling it to the count being shown. */
async function openFindOn(page, query) {
  await page.keyboard.press("Control+f");
  const field = page.getByRole("textbox", { name: "Find" });
  await field.waitFor();
  const start = Date.now();
  await field.fill(query);
  await page.waitForFunction(() => /\d+ of \d+/.test(document.querySelector(".qy-find-count")?.textContent ?? ""), null, {
    timeout: 120_000,
    polling: "raf",
  });
  return Date.now() - start;
}

function report(title, rounds, [base, other]) {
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
  const folderOf = (name) => {
    const dir = path.join(work, name);
    mkdirSync(dir, { recursive: true });
    return dir;
  };
  const linked = path.join(folderOf("typing"), "linked.md");
  const plain = path.join(work, "typing", "plain.md");
  writeFileSync(linked, linkNote(false));
  writeFileSync(plain, linkNote(true));
  const notes = Object.fromEntries(
    Object.entries(NOTE_SIZES).map(([name, size]) => {
      const file = path.join(folderOf(`note ${name.replace(" ", "")}`), `note${name.replace(" ", "")}.md`);
      writeFileSync(file, makeNote(size));
      return [name, file];
    }),
  );
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    console.log(`workspace: ${NOTES} notes with ${LINKS_PER_NOTE} links each; ${ROUNDS} interleaved rounds, ${PRESSES} key presses per round`);
    const note = path.join(folder, "part0", "note0.md");
    await section("time to first backlinks (from opening the note, Wikilinks tab shown)", async () => {
      const rounds = await interleave(["bare folder read", "first backlinks"], (variant) =>
        variant === "first backlinks" ? firstBacklinks(browser, origin, token, note) : bareRead(browser, origin, token, folder),
      );
      report("time to first backlinks (from opening the note, Wikilinks tab shown)", rounds, ["bare folder read", "first backlinks"]);
    });

    await section("key press to next frame, note with 500 links", () =>
      withApp(browser, origin, token, async (page) => {
        await openFile(page, token, plain);
        await openFile(page, token, linked);
        const rounds = await interleave(["500 links as plain text", "500 links"], async (variant) => {
          await page.locator(".qy-tab", { hasText: variant === "500 links" ? "linked.md" : "plain.md" }).click();
          await page.waitForTimeout(500);
          await caretToMiddle(page);
          return keyToFrameTimes(page, PRESSES);
        });
        report("key press to next frame, note with 500 links", rounds, ["500 links as plain text", "500 links"]);
      }),
    );

    for (const [size, file] of Object.entries(notes)) {
      await section(`find in the ${size} note`, () =>
        withApp(browser, origin, token, async (page) => {
          await openFile(page, token, file);
          await page.waitForTimeout(1500);
          const counted = [];
          let findOpen = false;
          const rounds = await interleave(["find closed", "find open on \"e\""], async (variant) => {
            const wanted = variant !== "find closed";
            if (wanted && !findOpen) counted.push(await openFindOn(page, "e"));
            else if (!wanted && findOpen) await page.getByRole("button", { name: "Close Find" }).click();
            findOpen = wanted;
            await caretToMiddle(page);
            return keyToFrameTimes(page, PRESSES);
          });
          report(`key press to next frame, ${size} note`, rounds, ["find closed", "find open on \"e\""]);
          console.log(`  query "e" typed to its count shown: ${fmt(counted)}`);
          summary[`find ${size}`] = { key: median(rounds["find open on \"e\""]), count: median(counted) };
        }),
      );
      await section(`spelling in the ${size} note`, () =>
        withApp(browser, origin, token, async (page) => {
          await openFile(page, token, file);
          await page.waitForTimeout(1500);
          const spellingOn = () => page.evaluate(() => window.quilloryStore.getState().settings.spellcheck);
          const rounds = await interleave(["spelling off", "spelling on"], async (variant) => {
            if ((await spellingOn()) !== (variant === "spelling on")) await page.keyboard.press("Alt+F7");
            await caretToMiddle(page);
            await page.waitForTimeout(800);
            return keyToFrameTimes(page, PRESSES);
          });
          report(`key press to next frame, ${size} note`, rounds, ["spelling off", "spelling on"]);
          summary[`spelling ${size}`] = { key: median(rounds["spelling on"]) };
        }),
      );
    }

    const [small, big] = Object.keys(NOTE_SIZES);
    const growth = (what, key) =>
      summary[`${what} ${small}`] && summary[`${what} ${big}`]
        ? `${(summary[`${what} ${big}`][key] / summary[`${what} ${small}`][key]).toFixed(2)}×`
        : "not measured";
    console.log(`growth ${small} → ${big} (${(NOTE_SIZES[big] / NOTE_SIZES[small]).toFixed(0)}× the text):`);
    console.log(`  key press to next frame, find open on "e": ${growth("find", "key")}`);
    console.log(`  query typed to its count shown:            ${growth("find", "count")}`);
    console.log(`  key press to next frame, spelling on:      ${growth("spelling", "key")}`);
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
