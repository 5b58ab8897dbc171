#!/usr/bin/env node
// Typing and scrolling in a note full of pictures: a note of 200 paragraphs,
// each followed by an image on its own line, with 20 stickers over the text,
// against the same text with every image replaced by plain letters of the
// same length. Both notes are opened as tabs of one window of the real host;
// then, in rounds that interleave the notes, (a) keys are typed at the end of
// a paragraph in the middle, timing each key press to the next frame, and
// (b) the note is scrolled in steps, timing each step to the next frame.
// Reports per note the median over rounds of the per-round medians (and
// their range), and the images/plain ratios, and (a count machine load cannot
// change) how many image elements the editor built per key press. Needs `npm run build` in ui/ and
// a built host test server.
// Usage: node bench/editor/images.mjs [rounds] [keys per round]

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { deflateSync } from "node:zlib";
import { keyToFrameTimes, launchChromium, loadApp, median, ROOT, startServer } from "../lib/harness.mjs";

const UI = path.join(ROOT, "ui");
const ROUNDS = Number(process.argv[2] ?? 5);
const KEYS = Number(process.argv[3] ?? 40);
const IMAGES = 200;
const STICKERS = 20;
const SCROLL_STEPS = 40;

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type), data]);
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(body));
  return Buffer.concat([head, body, tail]);
}
/** A small gradient PNG, so that every picture costs a real decode. */
function picture(width, height, seed) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = [0];
    for (let x = 0; x < width; x++) row.push((x * 3 + seed) & 255, (y * 2) & 255, (seed * 40) & 255);
    rows.push(Buffer.from(row));
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function makeNote(withImages) {
  const parts = ["# Pictures\n\n"];
  for (let i = 0; i < IMAGES; i++) {
    parts.push(`Paragraph ${i}: words about the picture below, with some *emphasis* and a [link](https://example.com).\n\n`);
    const image =
      i % 3 === 0
        ? `![p${i}](pic${i % 8}.png "quillory-align:center;quillory-width:320")`
        : `![p${i}](pic${i % 8}.png)`;
    parts.push(`${withImages ? image : "x".repeat(image.length)}\n\n`);
    if (i % (IMAGES / STICKERS) === 5) {
      const sticker = ` ![s${i}](pic${i % 8}.png "quillory-align:sticker;quillory-width:80;quillory-pos:${400 + (i % 5) * 30},${i * 40};quillory-z:${1 + (i % 7)}")`;
      parts.push(`Sticker line${withImages ? sticker : "y".repeat(sticker.length)}\n\n`);
    }
  }
  return parts.join("");
}

/** Bundles the helper that finds the editor view of a DOM element, from inside ui/ where CodeMirror resolves. */
function bundleFinder(work) {
  const entry = path.join(UI, "build", "bench-images-find.js");
  mkdirSync(path.dirname(entry), { recursive: true });
  writeFileSync(entry, 'import { EditorView } from "@codemirror/view";\nwindow.qyFind = (dom) => EditorView.findFromDOM(dom);\n');
  const out = path.join(work, "find.bundle.js");
  execFileSync(path.join(UI, "node_modules/.bin/rolldown"), [entry, "--format", "iife", "--file", out, "--minify"], {
    cwd: UI,
    stdio: "ignore",
  });
  rmSync(entry);
  return out;
}

async function showNote(page, token, file) {
  await page.evaluate(
    async ({ token, file }) => {
      await fetch("/__test/emit", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
        body: JSON.stringify({ event: "quillory:open-file", payload: file, target: "main" }),
      });
    },
    { token, file },
  );
  await page.locator(".qy-tab.active", { hasText: path.basename(file) }).waitFor({ timeout: 120_000 });
  await page.locator(".qy-editor-scroll[data-active] .cm-line").first().waitFor();
}

async function caretToMiddle(page) {
  await page.evaluate(() => {
    const view = window.qyFind(document.querySelector(".qy-editor-scroll[data-active]"));
    let line = view.state.doc.lineAt(Math.floor(view.state.doc.length / 2));
    while (!line.text.startsWith("Paragraph")) line = view.state.doc.line(line.number + 1);
    view.dispatch({ selection: { anchor: line.to }, scrollIntoView: true });
    view.focus();
  });
  await page.waitForTimeout(300);
}

/** Scrolls the active note from its top in steps; each step's time to the next frame, in ms. */
function scrollFrameTimes(page) {
  return page.evaluate(async (steps) => {
    const view = window.qyFind(document.querySelector(".qy-editor-scroll[data-active]"));
    const scroller = view.scrollDOM;
    scroller.scrollTop = 0;
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
    const times = [];
    for (let i = 0; i < steps; i++) {
      const start = performance.now();
      scroller.scrollTop += 400;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
      times.push(performance.now() - start);
    }
    return times;
  }, SCROLL_STEPS);
}

/** Starts counting image elements added to the active editor; returns a reader of the count. */
async function countBuiltImages(page) {
  await page.evaluate(() => {
    const content = document.querySelector(".qy-editor-scroll[data-active] .cm-content");
    window.qyBuilt = 0;
    window.qyBuiltObserver?.disconnect();
    window.qyBuiltObserver = new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes)
          if (node.nodeType === 1 && node.classList.contains("cm-image-wrap")) window.qyBuilt += 1;
    });
    window.qyBuiltObserver.observe(content, { childList: true, subtree: true });
  });
  return () => page.evaluate(() => window.qyBuilt);
}

const range = (xs) => `${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)}`;

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-images-"));
  for (let i = 0; i < 8; i++) writeFileSync(path.join(work, `pic${i}.png`), picture(240 + i * 20, 160, i));
  const notes = [
    { label: "images", file: path.join(work, "images.md"), text: makeNote(true) },
    { label: "plain", file: path.join(work, "plain.md"), text: makeNote(false) },
  ];
  for (const note of notes) writeFileSync(note.file, note.text);
  const finder = bundleFinder(work);
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, bypassCSP: true });
    const page = await context.newPage();
    await loadApp(page, origin, token);
    await page.addScriptTag({ path: finder });
    for (const note of notes) await showNote(page, token, note.file);
    const results = new Map(notes.map((n) => [n.label, { keys: [], scroll: [], built: [] }]));
    for (let round = 0; round < ROUNDS; round++) {
      for (const note of round % 2 ? [...notes].reverse() : notes) {
        await page.locator(".qy-tab", { hasText: path.basename(note.file) }).click();
        await page.locator(".qy-editor-scroll[data-active] .cm-line").first().waitFor();
        const scroll = await scrollFrameTimes(page);
        await caretToMiddle(page);
        const built = await countBuiltImages(page);
        const keys = await keyToFrameTimes(page, KEYS);
        results.get(note.label).built.push((await built()) / KEYS);
        results.get(note.label).keys.push(median(keys));
        results.get(note.label).scroll.push(median(scroll));
      }
    }
    console.log(`${IMAGES} images and ${STICKERS} stickers vs the same text without them; ${ROUNDS} interleaved rounds, ${KEYS} keys and ${SCROLL_STEPS} scroll steps each`);
    for (const [label, r] of results)
      console.log(
        `${label.padEnd(7)} key-to-frame median ${median(r.keys).toFixed(1)} ms (rounds ${range(r.keys)}), scroll step to frame ${median(r.scroll).toFixed(1)} ms (rounds ${range(r.scroll)})`,
      );
    console.log(`image elements built per key press (images note): ${results.get("images").built.map((n) => n.toFixed(1)).join(", ")}`);
    const a = results.get("images");
    const b = results.get("plain");
    console.log(
      `ratio images/plain: key-to-frame ${(median(a.keys) / median(b.keys)).toFixed(2)}, scroll ${(median(a.scroll) / median(b.scroll)).toFixed(2)}`,
    );
  } finally {
    await browser.close();
    child.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
