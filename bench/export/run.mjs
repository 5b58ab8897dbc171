#!/usr/bin/env node
// Export speed and memory: File > Export As > HTML of the generated 5 MB note
// of bench/editor (no images) and of a note with 100 images (200 KB each),
// run in a window of the real host test server, against pandoc converting
// the same files (`-s`, and `--self-contained` for the images, so both
// write one standalone page) in the same run, in interleaved rounds. Also
// the PDF export's page layout of the 5 MB note (the test server has no
// webview to print with, so its time runs up to the print request, which
// fails there), of a 50 KB and the 5 MB note. Reports the median and range of the rounds in ms, the peak
// JavaScript heap growth of the page during an export (sampled every 20 ms)
// against pandoc's peak resident memory, and the ratios.
// Needs `npm run build` in ui/, a built host test server and pandoc.
// Usage: node bench/export/run.mjs [rounds] [cases: any of large,images,pdf]

import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { deflateSync } from "node:zlib";
import { launchChromium, loadApp, median, startServer } from "../lib/harness.mjs";
import { makeNote } from "../editor/sampleNote.mjs";

const ROUNDS = Number(process.argv[2] ?? 5);
const CASES = new Set((process.argv[3] ?? "large,images,pdf").split(","));
const SIZE = 5 * 1024 * 1024;
const IMAGES = 100;
const SMALL = 50 * 1024;

/** A noisy RGB PNG `side` pixels square, so compression cannot shrink it away. */
function noisyPng(side, seed) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "latin1");
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8;
  header[9] = 2;
  const raw = Buffer.alloc((side * 3 + 1) * side);
  let x = seed * 2654435761;
  for (let i = 0; i < raw.length; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    raw[i] = i % (side * 3 + 1) === 0 ? 0 : x >>> 24;
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const range = (xs) => `${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)}`;

/** Waits until `file` exists and ends as a finished HTML page. */
async function htmlWritten(file) {
  for (;;) {
    if (existsSync(file) && readFileSync(file, "latin1").trimEnd().endsWith("</html>")) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

async function main() {
  const work = mkdtempSync(path.join(tmpdir(), "qy-bench-export-"));
  const large = path.join(work, "large.md");
  writeFileSync(large, makeNote(SIZE));
  const pictures = path.join(work, "pictures.md");
  const lines = ["# Pictures", ""];
  for (let i = 0; i < IMAGES; i++) {
    writeFileSync(path.join(work, `p${i}.png`), noisyPng(260, i + 1));
    lines.push(`Picture ${i}:`, "", `![p${i}](p${i}.png)`, "");
  }
  writeFileSync(pictures, lines.join("\n"));

  const server = await startServer(work);
  const browser = await launchChromium();
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const heap = async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "JSHeapUsedSize").value;
  try {
    await loadApp(page, server.origin, server.token);
    const post = (route, body) =>
      page.evaluate(
        async ({ route, body, token }) =>
          (await fetch(`/__test/${route}`, {
            method: "POST",
            headers: { "Content-Type": "application/json", "X-Quillory-Token": token },
            body: JSON.stringify(body),
          })).status,
        { route, body, token: server.token },
      );
    const open = async (file) => {
      await post("emit", { event: "quillory:open-file", payload: file, target: "main" });
      await page.locator(".qy-tab.active", { hasText: path.basename(file) }).waitFor({ timeout: 120_000 });
    };
    const menuExport = async (item, target) => {
      await post("dialog-answers", [target]);
      await page.locator('.qy-menu-top[data-title="File"]').click();
      await page.locator(".qy-menu-item", { hasText: "Export As" }).hover();
      await page.locator('.qy-menu[data-depth="1"] .qy-menu-item', { hasText: item }).click();
    };
    /** Runs `task` while sampling the heap; returns [ms, peak heap growth in MB]. */
    const measured = async (task) => {
      await cdp.send("HeapProfiler.collectGarbage");
      const base = await heap();
      let peak = base;
      let sampling = true;
      const sampler = (async () => {
        while (sampling) {
          peak = Math.max(peak, await heap());
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      })();
      const start = performance.now();
      await task();
      const ms = performance.now() - start;
      sampling = false;
      await sampler;
      return [ms, (peak - base) / 1048576];
    };
    const pandoc = (args) => {
      const start = performance.now();
      execFileSync("pandoc", args, { cwd: work, stdio: "ignore" });
      return performance.now() - start;
    };
    const pandocPeak = (args) => {
      // GNU time's last line on stderr: the peak resident set in KB.
      const { stderr } = spawnSync("/usr/bin/time", ["-f", "%M", "pandoc", ...args], {
        cwd: work,
        encoding: "utf8",
      });
      return Number(stderr.trim().split("\n").pop()) / 1024;
    };

    const cases = [
      { key: "large", name: "5 MB note to HTML", file: large, pandocArgs: ["-f", "gfm", "-t", "html5", "-s", "--metadata", "title=large", "large.md", "-o", "pandoc.html"] },
      { key: "images", name: "100 images to HTML", file: pictures, pandocArgs: ["-f", "gfm", "-t", "html5", "-s", "--self-contained", "--metadata", "title=pictures", "pictures.md", "-o", "pandoc.html"] },
    ].filter((c) => CASES.has(c.key));
    for (const c of cases) {
      await open(c.file);
      const app = [];
      const appMemory = [];
      const reference = [];
      for (let round = 0; round < ROUNDS; round++) {
        const target = path.join(work, `app-${round}.html`);
        const [ms, mb] = await measured(async () => {
          await menuExport("HTML (.html)", target);
          await htmlWritten(target);
        });
        app.push(ms);
        appMemory.push(mb);
        rmSync(target);
        reference.push(pandoc(c.pandocArgs));
      }
      const pandocMb = pandocPeak(c.pandocArgs);
      const size = statSync(c.file).size + (c.file === pictures ? IMAGES * statSync(path.join(work, "p0.png")).size : 0);
      console.log(`${c.name} (${(size / 1048576).toFixed(1)} MB of input), ${ROUNDS} interleaved rounds:`);
      console.log(`  Quillory  median ${median(app).toFixed(0)} ms (${range(app)}), peak heap growth median ${median(appMemory).toFixed(0)} MB (${range(appMemory)})`);
      console.log(`  pandoc    median ${median(reference).toFixed(0)} ms (${range(reference)}), peak resident ${pandocMb.toFixed(0)} MB`);
      console.log(`  ratio (Quillory / pandoc) time ${(median(app) / median(reference)).toFixed(2)}`);
    }

    if (!CASES.has("pdf")) return;
    // The page-view layout of a PDF export at two sizes: the growth from
    // 50 KB to 5 MB shows how the layout scales, which load cannot fake.
    let crashed = false;
    page.on("crash", () => (crashed = true));
    const small = path.join(work, "small.md");
    writeFileSync(small, makeNote(SMALL));
    const layoutFigures = [];
    for (const [label, file] of [["50 KB", small], ["5 MB", large]]) {
      await open(file);
      const layouts = [];
      const layoutMemory = [];
      for (let round = 0; round < ROUNDS && !crashed; round++) {
        const [ms, mb] = await measured(async () => {
          await menuExport("PDF (.pdf)", path.join(work, "out.pdf"));
          const dialog = page.locator(".qy-message");
          await dialog.waitFor({ timeout: 1_800_000 });
          await dialog.getByRole("button", { name: "OK" }).click();
          await dialog.waitFor({ state: "detached" });
        });
        layouts.push(ms);
        layoutMemory.push(mb);
      }
      if (crashed) {
        console.log(`${label} note: the page crashed during the PDF layout`);
        break;
      }
      layoutFigures.push(median(layouts));
      console.log(`${label} note laid out for PDF (up to the print request), ${ROUNDS} rounds:`);
      console.log(`  median ${median(layouts).toFixed(0)} ms (${range(layouts)}), peak heap growth median ${median(layoutMemory).toFixed(0)} MB (${range(layoutMemory)})`);
    }
    if (layoutFigures.length === 2)
      console.log(`  growth 5 MB / 50 KB (100× the text): ${(layoutFigures[1] / layoutFigures[0]).toFixed(1)}× the time`);
  } finally {
    await browser.close();
    server.child.kill();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
