#!/usr/bin/env node
// Code blocks and diagrams in notes, in a window of the real host with live
// preview. Two comparisons, each run as interleaved rounds (median and range):
//  1. a note with 30 Mermaid diagrams and 300 code blocks against the same
//     note with the diagrams as plain code: ms from asking for the note to
//     the first frame that shows it, and ms from a key press to the next
//     frame while typing above the diagrams;
//  2. growth: key to frame while typing above code blocks in a 50 KB note
//     and in a 5 MB note of the same blocks, and their ratio.
// Needs `npm run build` in ui/ and a built host test server.
// Usage: node bench/code/run.mjs [rounds]

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { keyToFrameTimes, launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";

const ROUNDS = Number(process.argv[2] ?? 3);
const PRESSES = 60;

const DIAGRAM =
  "flowchart TD\n    A[Start] --> B{Decision}\n    B -->|Yes| C[Do it]\n    B -->|No| D[Skip it]";
const CODE =
  'def greet(name):\n    """Say hello."""\n    return f"Hello, {name}!"\n\nprint(greet("world"))';

/** Text, then 300 code blocks with a diagram after every tenth (as plain code when `plain`). */
function diagramNote(plain) {
  const parts = [
    "# Diagrams and code\n\nTyping happens in this paragraph, above every block.\n",
  ];
  for (let i = 0; i < 300; i++) {
    parts.push(`## Block ${i}\n\n\`\`\`python\n${CODE}\n\`\`\`\n`);
    if (i % 10 === 9)
      parts.push(
        `\`\`\`${plain ? "text" : "mermaid"}\n${DIAGRAM.replace("Start", `Start ${i}`)}\n\`\`\`\n`,
      );
  }
  return parts.join("\n");
}

/** A note of code blocks and prose of about `size` bytes. */
function codeNote(size) {
  const parts = [
    "# Code\n\nTyping happens in this paragraph, above every block.\n",
  ];
  for (let i = 0, length = 0; length < size; i++) {
    const part = `## Block ${i}\n\nSome words about block ${i}.\n\n\`\`\`python\n${CODE}\n\`\`\`\n`;
    parts.push(part);
    length += part.length + 1;
  }
  return parts.join("\n");
}

/** In the page: the time of the frame after the one that first shows `selector` with `title` active. */
function frameShowing(selector, title) {
  return new Promise((resolve) => {
    const check = () => {
      const tab = document
        .querySelector(".qy-tab.active")
        ?.textContent?.includes(title);
      if (tab && document.querySelector(selector))
        requestAnimationFrame(() =>
          setTimeout(() => resolve(performance.now())),
        );
      else requestAnimationFrame(check);
    };
    check();
  });
}

async function openNote(page, token, file) {
  return page.evaluate(
    async ({ token, file, frameShowing, title }) => {
      const waitFrame = new Function(`return (${frameShowing})`)();
      const start = performance.now();
      await fetch("/__test/emit", {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          "X-Quillory-Token": token,
        },
        body: JSON.stringify({
          event: "quillory:open-file",
          payload: file,
          target: "main",
        }),
      });
      return (
        (await waitFrame(".qy-editor-scroll[data-active] .cm-line", title)) -
        start
      );
    },
    {
      token,
      file,
      frameShowing: frameShowing.toString(),
      title: path.basename(file),
    },
  );
}

/** Median ms from key press to the next frame, typing at the end of the note's second line. */
async function typeAbove(page) {
  await page
    .locator(".qy-editor-scroll[data-active] .cm-line", {
      hasText: "Typing happens",
    })
    .click();
  await page.keyboard.press("End");
  return median(await keyToFrameTimes(page, PRESSES));
}

/** Opens `file` in a fresh page of a fresh host and measures it. */
async function measure(browser, work, file) {
  const { child, origin, token } = await startServer(
    mkdtempSync(path.join(work, "host-")),
  );
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
  });
  try {
    const page = await context.newPage();
    await loadApp(page, origin, token);
    await page.waitForTimeout(500);
    const open = await openNote(page, token, file);
    // Let diagrams in view render before typing.
    await page.waitForTimeout(1500);
    const key = await typeAbove(page);
    return { open, key };
  } finally {
    await context.close();
    child.kill("SIGTERM");
  }
}

const spread = (xs) =>
  `${median(xs).toFixed(1)} (${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)})`;

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-code-"));
  const files = {
    diagrams: path.join(work, "diagrams.md"),
    plain: path.join(work, "plain.md"),
    small: path.join(work, "small.md"),
    large: path.join(work, "large.md"),
  };
  writeFileSync(files.diagrams, diagramNote(false));
  writeFileSync(files.plain, diagramNote(true));
  writeFileSync(files.small, codeNote(50 * 1024));
  writeFileSync(files.large, codeNote(5 * 1024 * 1024));
  const results = Object.fromEntries(
    Object.keys(files).map((key) => [key, { open: [], key: [] }]),
  );
  const browser = await launchChromium();
  try {
    for (let round = 0; round < ROUNDS; round++)
      for (const [name, file] of Object.entries(files)) {
        const { open, key } = await measure(browser, work, file);
        results[name].open.push(open);
        results[name].key.push(key);
      }
  } finally {
    await browser.close();
    rmSync(work, { recursive: true, force: true });
  }
  const { diagrams, plain, small, large } = results;
  console.log(
    `${ROUNDS} interleaved rounds, ${PRESSES} key presses each; ms, median (range)`,
  );
  console.log(
    `30 diagrams + 300 blocks   open ${spread(diagrams.open)}   key ${spread(diagrams.key)}`,
  );
  console.log(
    `same, diagrams as code     open ${spread(plain.open)}   key ${spread(plain.key)}`,
  );
  console.log(
    `ratio diagrams / plain     open ${(median(diagrams.open) / median(plain.open)).toFixed(2)}   key ${(median(diagrams.key) / median(plain.key)).toFixed(2)}`,
  );
  console.log(
    `code note 50 KB            open ${spread(small.open)}   key ${spread(small.key)}`,
  );
  console.log(
    `code note 5 MB             open ${spread(large.open)}   key ${spread(large.key)}`,
  );
  console.log(
    `growth 5 MB / 50 KB        key ${(median(large.key) / median(small.key)).toFixed(2)}`,
  );
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
