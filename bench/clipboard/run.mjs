#!/usr/bin/env node
// What pasting a large web page costs: a generated HTML page (headings,
// paragraphs with bold, italic and links, nested lists, tables, code) pasted
// into an empty note in a window of the real host, against the same page's
// text pasted as plain text, at 200 KB and at 2 MB (the growth between
// them). Each paste is timed from the paste event until its text is in the
// note and a frame has been drawn, together with the longest task the page
// ran meanwhile (how long the window stood still at a stretch). The
// variants run in interleaved rounds (the order alternating); the report
// gives the median, the range, the HTML/plain ratio and the growth.
// Needs a built UI and host test server.
// Usage: node bench/clipboard/run.mjs [rounds]

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";

const SIZES = { "200 KB": 200 * 1024, "2 MB": 2 * 1024 * 1024 };
const ROUNDS = Number(process.argv[2] ?? 3);

function makePage(size) {
  const parts = ["<html><head><style>p{color:red}</style></head><body>"];
  let length = 0;
  for (let i = 0; length < size; i++) {
    const block =
      `<h2>Section ${i}</h2>` +
      `<p>Some <b>bold</b>, <i>slanted</i> and <a href="https://example.com/page/${i}">linked</a> words; f(*args) costs $5.</p>` +
      `<ul><li>first item<ul><li>nested ${i}</li></ul></li><li>second item</li></ul>` +
      `<table><tr><th>Key</th><th>Value</th></tr><tr><td>a${i}</td><td>b${i}</td></tr></table>` +
      `<pre><code>let x${i} = ${i};\nconsole.log(x${i});</code></pre>`;
    parts.push(block);
    length += block.length;
  }
  parts.push("</body></html>");
  return parts.join("");
}

const CONTENT = ".qy-editor-scroll[data-active] .cm-content";

/**
 * Empties the note with the editor's own Select All and Delete. (The page's
 * select-all reaches only the lines on screen: the rest of an earlier paste
 * stayed, and the next paste went into a note millions of characters long.)
 */
async function emptyNote(page) {
  await page.locator(CONTENT).focus();
  await page.keyboard.press("Control+a");
  await page.keyboard.press("Delete");
  await page.waitForFunction(
    (selector) => document.querySelector(selector).textContent === "" && !document.querySelector(".qy-paste-busy"),
    CONTENT,
    { timeout: 120_000 },
  );
}

/**
 * Empties the note, pastes `html` (or only `plain`) and returns the time until
 * the note shows text and a frame is drawn, and the longest task meanwhile, in ms.
 */
async function pasteTime(page, html, plain) {
  await emptyNote(page);
  return page.evaluate(
    async ({ html, plain, selector }) => {
      const content = document.querySelector(selector);
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
      content.focus();
      await frame();
      await new Promise((r) => setTimeout(r, 300));
      let longest = 0;
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
      });
      observer.observe({ type: "longtask" });
      const data = new DataTransfer();
      if (html) data.setData("text/html", html);
      data.setData("text/plain", plain);
      const start = performance.now();
      content.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      while (content.textContent === "") await frame();
      await frame();
      const total = performance.now() - start;
      // Long tasks are reported after they end: let the last one arrive.
      await new Promise((r) => setTimeout(r, 50));
      for (const entry of observer.takeRecords()) longest = Math.max(longest, entry.duration);
      observer.disconnect();
      return { total, longest };
    },
    { html, plain, selector: CONTENT },
  );
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-clipboard-"));
  const file = path.join(work, "paste.md");
  writeFileSync(file, "");
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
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
    await page.locator(".qy-tab.active", { hasText: "paste.md" }).waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    const pages = {};
    for (const [name, size] of Object.entries(SIZES)) {
      const html = makePage(size);
      const plain = await page.evaluate((html) => new DOMParser().parseFromString(html, "text/html").body.textContent, html);
      pages[name] = { html, plain };
    }
    const variants = Object.keys(SIZES).flatMap((size) => [`${size} plain text`, `${size} HTML to Markdown`]);
    const rounds = Object.fromEntries(variants.map((v) => [v, { total: [], longest: [] }]));
    for (let round = 0; round < ROUNDS; round++) {
      for (const variant of round % 2 === 0 ? variants : [...variants].reverse()) {
        const [size] = Object.keys(SIZES).filter((name) => variant.startsWith(name));
        const { html, plain } = pages[size];
        const { total, longest } = await pasteTime(page, variant.endsWith("plain text") ? "" : html, plain);
        rounds[variant].total.push(total);
        rounds[variant].longest.push(longest);
        console.log(`  round ${round + 1}, ${variant}: ${total.toFixed(0)} ms, longest task ${longest.toFixed(0)} ms`);
      }
    }
    const fmt = (xs) => `${median(xs).toFixed(0).padStart(6)} ms (range ${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)})`;
    console.log(`Pasting a generated HTML page, ${ROUNDS} interleaved rounds: paste to text drawn | longest task meanwhile`);
    for (const [name, { total, longest }] of Object.entries(rounds))
      console.log(`  ${name.padEnd(26)} ${fmt(total)} | ${fmt(longest)}`);
    const med = (variant) => median(rounds[variant].total);
    for (const size of Object.keys(SIZES))
      console.log(`  ${size}: HTML/plain ${(med(`${size} HTML to Markdown`) / med(`${size} plain text`)).toFixed(2)}`);
    for (const kind of ["plain text", "HTML to Markdown"])
      console.log(`  growth 200 KB → 2 MB (10.2× the size), ${kind}: ${(med(`2 MB ${kind}`) / med(`200 KB ${kind}`)).toFixed(1)}×`);
  } finally {
    await browser.close();
    child.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
