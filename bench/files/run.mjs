#!/usr/bin/env node
// File commands through the real command channel, from a page in Chromium
// against the host's test server: read_text, write_text, read_binary and
// write_binary of a 1 MiB and a 64 MiB file, each as a ratio to `cp` of the
// same file in the same run (median of 5). Needs `npm ci` in ui/ and a built
// host. Usage: node bench/files/run.mjs

import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, median, ROOT, startServer } from "../lib/harness.mjs";

const RUNS = 5;
// The request frame of a raw-bytes argument, as the desktop tests build it in a page.
const PAGE_FRAME = readFileSync(path.join(ROOT, "host/tests/desktop/page_frame.js"), "utf8");
const SIZES = [
  ["1 MiB", 1 << 20],
  ["64 MiB", 64 << 20],
];



function cpTime(file, work) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    spawnSync("cp", [file, path.join(work, "cp-copy")]);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-files-"));
  const { child, origin, token } = await startServer(work);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`${origin}index.html#token=${token}`);
    await page.locator(".qy-app").waitFor();
    console.log("operation            size     quillory ms   cp ms   ratio");
    for (const [label, size] of SIZES) {
      const source = path.join(work, `source-${size}.md`);
      writeFileSync(source, "x".repeat(size));
      const cp = cpTime(source, work);
      const times = await page.evaluate(
        async ({ token, size, runs, dir, frameSource }) => {
          const text = "x".repeat(size);
          const bytes = new Uint8Array(size).fill(120);
          const frame = new Function(`return (${frameSource})`)();
          const call = async (command, body, type, read) => {
            const r = await fetch(`/__ipc/${command}`, {
              method: "POST",
              headers: { "Content-Type": type, "X-Quillory-Token": token },
              body,
            });
            if (r.status !== 200) throw new Error(await r.text());
            return read(r);
          };
          const target = `${dir}/page-${size}.md`;
          const ops = {
            write_text: () => call("write_text", frame({ path: target }, "content", text), "application/x-quillory-frame", (r) => r.text()),
            read_text: () => call("read_text", JSON.stringify({ path: target }), "application/json", (r) => r.text()),
            write_binary: () => call("write_binary", frame({ path: target }, "data", bytes), "application/x-quillory-frame", (r) => r.text()),
            read_binary: () => call("read_binary", JSON.stringify({ path: target }), "application/json", (r) => r.arrayBuffer()),
          };
          const out = {};
          for (const [name, op] of Object.entries(ops)) {
            const samples = [];
            for (let i = 0; i < runs; i++) {
              const start = performance.now();
              await op();
              samples.push(performance.now() - start);
            }
            samples.sort((a, b) => a - b);
            out[name] = samples[Math.floor(runs / 2)];
          }
          return out;
        },
        { token, size, runs: RUNS, dir: work, frameSource: PAGE_FRAME },
      );
      for (const [name, ms] of Object.entries(times)) {
        console.log(`${name.padEnd(20)} ${label.padEnd(8)} ${ms.toFixed(1).padStart(11)} ${cp.toFixed(1).padStart(7)} ${(ms / cp).toFixed(2).padStart(7)}`);
      }
    }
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
