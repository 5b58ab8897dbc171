// The large note and the bare-editor bundles the editor benchmarks share.

import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ROOT } from "../lib/harness.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const UI = path.join(ROOT, "ui");

/** A Markdown note of `size` characters made of repeated sections with every common construct. */
export function makeNote(size) {
  const sections = [];
  for (let i = 0, length = 0; length < size; i++) {
    const section =
      `## Section ${i}\n\nSome *emphasis*, **strong words**, ~~struck~~ and \`code\` with a [link](https://example.com/${i}).\n\n` +
      `* first item\n    * nested item\n- [ ] open task\n- [x] done task\n\n` +
      "```js\nconst x = " + i + ";\n```\n\n" +
      `| Name | Value |\n| --- | --- |\n| a | ${i} |\n\n> A quote line.\n\n`;
    sections.push(section);
    length += section.length;
  }
  return sections.join("").slice(0, size);
}

/** Bundles `script` (a file beside this one) from inside ui/, where its packages resolve; returns the bundle's path. */
export function bundleInUi(script, work) {
  const name = path.basename(script, ".js");
  const entry = path.join(UI, "build", `bench-editor-${name}.js`);
  mkdirSync(path.dirname(entry), { recursive: true });
  copyFileSync(path.join(HERE, script), entry);
  const out = path.join(work, `${name}.bundle.js`);
  execFileSync(path.join(UI, "node_modules/.bin/rolldown"), [entry, "--format", "iife", "--file", out, "--minify"], {
    cwd: UI,
    stdio: "ignore",
  });
  rmSync(entry);
  return out;
}
