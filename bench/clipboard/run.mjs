#!/usr/bin/env node
// What pasting a large web page costs: a generated 2 MB HTML page (headings,
// paragraphs with bold, italic and links, nested lists, tables, code) pasted
// into an empty note in a window of the real host, from the paste event to
// the next drawn frame (conversion to Markdown and insertion), against the
// same page's text pasted as plain text. The two are measured in interleaved
// rounds (the order alternating); the report gives the median, the range and
// the ratio. Needs a built UI and host test server.
// Usage: node bench/clipboard/run.mjs [rounds]

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";

const SIZE = 2 * 1024 * 1024;
const ROUNDS = Number(process.argv[2] ?? 5);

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

/** Empties the note, pastes `data` and returns the time to the next frame in ms. */
function pasteTime(page, html, plain) {
  return page.evaluate(
    async ({ html, plain }) => {
      const content = document.querySelector(".qy-editor-scroll[data-active] .cm-content");
      content.focus();
      document.execCommand("selectAll");
      document.execCommand("delete");
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
      const data = new DataTransfer();
      if (html) data.setData("text/html", html);
      data.setData("text/plain", plain);
      const start = performance.now();
      content.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r)));
      return performance.now() - start;
    },
    { html, plain },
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
    const html = makePage(SIZE);
    const plain = await page.evaluate((html) => new DOMParser().parseFromString(html, "text/html").body.textContent, html);
    const rounds = { "plain text": [], "HTML to Markdown": [] };
    for (let round = 0; round < ROUNDS; round++) {
      const order = round % 2 === 0 ? Object.keys(rounds) : Object.keys(rounds).reverse();
      for (const variant of order) {
        const ms = await pasteTime(page, variant === "plain text" ? "" : html, plain);
        rounds[variant].push(ms);
        console.log(`  round ${round + 1}, ${variant}: ${ms.toFixed(0)} ms`);
      }
    }
    const fmt = (xs) => `${median(xs).toFixed(0).padStart(6)} ms (range ${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)})`;
    console.log(`Pasting a ${(html.length / 1048576).toFixed(1)} MB HTML page (${(plain.length / 1048576).toFixed(1)} MB of text)`);
    for (const [name, xs] of Object.entries(rounds)) console.log(`  ${name.padEnd(20)} ${fmt(xs)}`);
    console.log(`  ratio ${(median(rounds["HTML to Markdown"]) / median(rounds["plain text"])).toFixed(2)}`);
  } finally {
    await browser.close();
    child.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
