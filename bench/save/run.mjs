#!/usr/bin/env node
// Saving and session writing through the real host, in a page of the built UI.
//
// 1. Saving a 5 MB note with the store's saveTab (guard, write, identity,
//    recorded state): ms and host commands per save, against a reference in
//    the same page: one write_text of the same text straight over the channel.
// 2. The session writer while typing continuously (one edit every 16 ms for
//    8 s) in a window with 20 open tabs of 1 MB each: session writes (counted
//    as they leave the page, whether the page or its worker sends them),
//    bytes written per second, and the longest stall of the page's event loop
//    while typing, against the time one naive JSON.stringify of the whole
//    window takes in the same page.
// 3. Building one session write from the store for 20 tabs of 1 MB after an
//    edit to one of them, and the part of it left on the page's thread when a
//    worker assembles, against one naive JSON.stringify of the same window,
//    in Node on the bundled modules.
// 4. One key in a small tab: the bytes written by the session write it causes,
//    and the time from the key to its text being in the tab's file on disk
//    (median and worst of 20), with 20 unsaved tabs of 1 MB open and with one
//    unsaved 5 MB note open, next to the same with the small tab alone.
// Median of 3 (sections 1 to 3). Needs `npm run build` in ui/ and a built
// host test server.
// Usage: node bench/save/run.mjs

import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchChromium, median, ROOT, startServer } from "../lib/harness.mjs";

const RUNS = 3;
const MB = 1024 * 1024;



/** Counts host commands and the bytes sent to each file with write_text. */
function instrument() {
  const counts = new Map();
  const bytes = new Map();
  const original = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === "string" ? input : input.url;
    const m = /\/__ipc\/([a-z_]+)/.exec(url);
    if (m && m[1] !== "event_poll") counts.set(m[1], (counts.get(m[1]) ?? 0) + 1);
    if (m && m[1] === "write_text" && init?.body instanceof Uint8Array) {
      const size = new DataView(init.body.buffer).getUint32(0, true);
      const { path } = JSON.parse(new TextDecoder().decode(init.body.subarray(4, 4 + size)));
      const entry = bytes.get(path) ?? { writes: 0, bytes: 0 };
      bytes.set(path, { writes: entry.writes + 1, bytes: entry.bytes + init.body.length });
    }
    return original(input, init);
  };
  // Session writes may be assembled and sent by a worker: count what the page
  // hands it, and the bytes of the texts files among its steps.
  let workerWrites = 0;
  let textsBytes = 0;
  const encoder = new TextEncoder();
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (Array.isArray(message?.steps)) {
      workerWrites += 1;
      for (const step of message.steps)
        if (step.kind === "texts") textsBytes += encoder.encode(JSON.stringify(step.texts)).length;
    }
    return post.call(this, message, ...rest);
  };
  window.qyBench = {
    counts: () => Object.fromEntries(counts),
    bytes: () => Object.fromEntries(bytes),
    workerWrites: () => workerWrites,
    textsBytes: () => textsBytes,
    reset: () => (counts.clear(), bytes.clear(), (workerWrites = 0), (textsBytes = 0)),
  };
}

const text = (size, seed) => {
  const line = `${seed} The quick brown fox jumps over the lazy dog. ${"x".repeat(40)}\n`;
  return line.repeat(Math.ceil(size / line.length)).slice(0, size);
};

async function saveRun(page, token, file) {
  return page.evaluate(
    async ({ file, token, big }) => {
      const store = window.quilloryStore.getState();
      const untitled = store.tabs[0].id;
      await store.openPaths([file]);
      const id = window.quilloryStore.getState().activeId;
      // The editor shows another tab: what is measured is the store, the save and the host.
      window.quilloryStore.getState().setActive(untitled);
      window.quilloryStore.getState().updateContent(id, big);
      window.qyBench.reset();
      let t = performance.now();
      await window.quilloryStore.getState().saveTab(id);
      const save = performance.now() - t;
      const commands = window.qyBench.counts();
      // Reference: the same bytes straight over the channel.
      const encoder = new TextEncoder();
      const head = encoder.encode(JSON.stringify({ path: file, $payload: "content" }));
      const body = encoder.encode(big);
      const frame = new Uint8Array(4 + head.length + body.length);
      new DataView(frame.buffer).setUint32(0, head.length, true);
      frame.set(head, 4);
      frame.set(body, 4 + head.length);
      t = performance.now();
      const reply = await fetch("/__ipc/write_text", {
        method: "POST",
        headers: { "X-Quillory-Token": token, "Content-Type": "application/x-quillory-frame" },
        body: frame,
      });
      const reference = performance.now() - t;
      if (reply.status !== 200) throw new Error(`reference write failed: ${await reply.text()}`);
      return { save, reference, commands };
    },
    { file, token, big: text(5 * MB, "save") },
  );
}

async function typingRun(page, files) {
  return page.evaluate(
    async ({ files }) => {
      const get = () => window.quilloryStore.getState();
      await get().openPaths(files);
      const id = get().tabs.find((tab) => tab.path === files[0]).id;
      get().setActive(get().tabs[0].id);
      // Let the session write of the newly opened window finish first.
      for (let seen = -1, quiet = 0; quiet < 8; ) {
        await new Promise((r) => setTimeout(r, 500));
        const now = window.qyBench.workerWrites() + (window.qyBench.counts().write_text ?? 0);
        quiet = now === seen ? quiet + 1 : 0;
        seen = now;
      }
      window.qyBench.reset();
      // Reference: what one naive serialisation of the whole window costs.
      let t = performance.now();
      JSON.stringify({ tabs: get().tabs, settings: get().settings });
      const naive = performance.now() - t;

      let worstStall = 0;
      let last = performance.now();
      const probe = setInterval(() => {
        const now = performance.now();
        worstStall = Math.max(worstStall, now - last - 4);
        last = now;
      }, 4);
      const base = get().tabs.find((tab) => tab.id === id).content;
      const started = performance.now();
      let n = 0;
      while (performance.now() - started < 8000) {
        get().updateContent(id, `${base}${"k".repeat(++n)}`);
        await new Promise((r) => setTimeout(r, 16));
      }
      const seconds = (performance.now() - started) / 1000;
      clearInterval(probe);
      // Writes asked for while typing may still be on their way.
      await new Promise((r) => setTimeout(r, 6000));
      const session = Object.entries(window.qyBench.bytes()).find(([p]) => p.endsWith("session.json"))?.[1] ?? { writes: 0, bytes: 0 };
      return { naive, worstStall, pageWrites: session.writes, pageBytes: session.bytes, workerWrites: window.qyBench.workerWrites(), textsBytes: window.qyBench.textsBytes(), seconds };
    },
    { files },
  );
}

/** Bundles the session text builder and times a warm build against a naive stringify. */
async function sessionBuildRun() {
  const { build } = createRequire(path.join(ROOT, "ui/package.json"))("vite");
  const entry = path.join(ROOT, "ui/build/bench-session.ts");
  mkdirSync(path.dirname(entry), { recursive: true });
  writeFileSync(entry, 'export * from "../shell/session/sessionText";\nexport * from "../shell/session/sessionPieces";\n');
  const result = await build({
    root: path.join(ROOT, "ui"),
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry, formats: ["es"] },
    },
  });
  rmSync(entry);
  const outputs = Array.isArray(result) ? result : [result];
  const chunk = outputs.flatMap((o) => o.output).find((c) => c.type === "chunk");
  // The module reaches the host module's page globals at load; a bare stand-in is enough.
  globalThis.window ??= { location: new URL("quillory://app/index.html") };
  const { createSessionText, createSessionAssembler } = await import(`data:text/javascript;base64,${Buffer.from(chunk.code).toString("base64")}`);
  const settings = { restoreSession: true, fontSize: 16 };
  const tabs = Array.from({ length: 20 }, (_, i) => ({
    id: `t${i}`, path: `/d/tab-${i}.md`, title: `tab-${i}.md`, content: text(MB, `tab ${i}`), savedContent: text(MB, `tab ${i}`),
    inkRev: 0, savedInkRev: 0, format: "md", sourceMode: false,
  }));
  const state = { tabs, activeId: "t0", panes: [], paneSizes: [], settings };
  const session = createSessionText();
  const assembler = createSessionAssembler();
  let t = performance.now();
  assembler.assemble(session.build(state).pieces);
  const cold = performance.now() - t;
  const edited = { ...state, tabs: [{ ...tabs[0], content: `${tabs[0].content}k` }, ...tabs.slice(1)] };
  // With a worker the page hands over only the changed tab; the worker (or, without one, the page) serialises and assembles.
  t = performance.now();
  const { pieces } = session.build(edited);
  const sent = pieces.map((piece) => (typeof piece === "string" || !assembler.holds(piece.id, piece.version) ? piece : null));
  // What crosses to the worker is copied by structured cloning.
  for (const piece of sent) if (piece && typeof piece !== "string") structuredClone(piece.part());
  const pageShare = performance.now() - t;
  t = performance.now();
  const bytes = assembler.assemble(pieces);
  const warm = pageShare + performance.now() - t;
  t = performance.now();
  new TextEncoder().encode(JSON.stringify(edited));
  const naive = performance.now() - t;
  return { cold, warm, pageShare, naive, size: bytes.length };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The text of a file, or "" while it is absent or being replaced. */
function readQuietly(file) {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return "";
  }
}

/** Waits until the page has sent no session write for a while. */
async function settle(page) {
  for (let seen = -1, quiet = 0; quiet < 6; ) {
    await sleep(300);
    const now = await page.evaluate(() => window.qyBench.workerWrites() + (window.qyBench.counts().write_text ?? 0));
    quiet = now === seen ? quiet + 1 : 0;
    seen = now;
  }
}

/**
 * One key at a time in a small untitled tab while `files` are open with
 * unsaved edits: per key, the milliseconds until the tab's texts file on disk
 * holds it, and the bytes of the session write (texts files sent plus the
 * session file).
 */
async function keyToDiskRun(browser, dir, files) {
  const server = await startServer(dir);
  const page = await browser.newPage();
  try {
    await page.addInitScript(instrument);
    await page.goto(`${server.origin}index.html#token=${server.token}`);
    await page.locator(".qy-app .qy-tab").first().waitFor();
    const id = await page.evaluate(async (files) => {
      const get = () => window.quilloryStore.getState();
      const small = get().tabs[0].id;
      await get().openPaths(files);
      for (const tab of get().tabs) if (tab.path !== null) get().updateContent(tab.id, `${tab.content}edited`);
      get().setActive(small);
      return small;
    }, files);
    const textsFile = path.join(dir, "c", "session-texts", `${id.replace(/[^A-Za-z0-9_-]/g, "_")}.json`);
    const sessionFile = path.join(dir, "c", "session.json");
    // A first key waits for the writes of the opened tabs; it is not counted.
    await settle(page);
    const times = [];
    const bytes = [];
    for (let key = -1; key < 20; key++) {
      const marker = `key ${key} `;
      await page.evaluate(() => window.qyBench.reset());
      const started = performance.now();
      await page.evaluate(({ id, marker }) => window.quilloryStore.getState().updateContent(id, `Small tab, ${marker}`), { id, marker });
      while (!readQuietly(textsFile).includes(marker)) await sleep(2);
      const elapsed = performance.now() - started;
      await settle(page);
      if (key < 0) continue;
      times.push(elapsed);
      const sent = await page.evaluate(() => ({ writes: window.qyBench.workerWrites(), texts: window.qyBench.textsBytes() }));
      bytes.push((sent.texts + sent.writes * statSync(sessionFile).size) / Math.max(1, sent.writes));
    }
    return { times, bytes };
  } finally {
    await page.close();
    server.child.kill();
  }
}

/** The size of the session file the server of `dir` wrote last. */
function sessionSize(dir) {
  const found = readdirSync(dir, { recursive: true }).find((name) => String(name).endsWith("session.json"));
  return found ? statSync(path.join(dir, String(found))).size : 0;
}

const work = mkdtempSync(path.join(tmpdir(), "qy-bench-save-"));
const browser = await launchChromium();
try {
  const docs = path.join(work, "docs");
  mkdirSync(docs);
  const big = path.join(docs, "big.md");
  writeFileSync(big, "start");
  const files = Array.from({ length: 20 }, (_, i) => {
    const file = path.join(docs, `tab-${i}.md`);
    writeFileSync(file, text(MB, `tab ${i}`));
    return file;
  });
  const saves = [];
  const typing = [];
  for (let run = 0; run < RUNS; run++) {
    const server = await startServer(path.join(work, `run-${run}`));
    const page = await browser.newPage();
    await page.addInitScript(instrument);
    await page.goto(`${server.origin}index.html#token=${server.token}`);
    await page.locator(".qy-app .qy-tab").first().waitFor();
    saves.push(await saveRun(page, server.token, big));
    const typed = await typingRun(page, files);
    typing.push({ ...typed, sessionSize: sessionSize(path.join(work, `run-${run}`)) });
    await page.close();
    server.child.kill();
  }
  const save = median(saves.map((s) => s.save));
  const reference = median(saves.map((s) => s.reference));
  console.log(`save 5 MB note: ${save.toFixed(1)} ms (reference write ${reference.toFixed(1)} ms, ratio ${(save / reference).toFixed(2)})`);
  console.log(`  host commands per save: ${JSON.stringify(saves[0].commands)}`);
  const builds = [];
  for (let run = 0; run < RUNS; run++) builds.push(await sessionBuildRun());
  const warm = median(builds.map((b) => b.warm));
  const naiveBuild = median(builds.map((b) => b.naive));
  console.log(`session build, 20 tabs x 1 MB (${(builds[0].size / MB).toFixed(1)} MB written), after one edit: ${warm.toFixed(1)} ms` +
    ` (first build ${median(builds.map((b) => b.cold)).toFixed(1)} ms; naive stringify+encode ${naiveBuild.toFixed(1)} ms, ratio ${(warm / naiveBuild).toFixed(2)})`);
  console.log(`  of which on the page's thread when a worker assembles: ${median(builds.map((b) => b.pageShare)).toFixed(1)} ms`);
  const stall = median(typing.map((t) => t.worstStall));
  const naive = median(typing.map((t) => t.naive));
  console.log(`session while typing, 20 tabs x 1 MB, ${typing[0].seconds.toFixed(1)} s:`);
  const writes = typing.map((t) => t.pageWrites + t.workerWrites);
  const perSecond = typing.map((t) => (t.pageBytes + t.textsBytes + t.workerWrites * t.sessionSize) / MB / t.seconds);
  console.log(`  session writes: ${median(writes)} (${median(typing.map((t) => t.workerWrites))} through the worker), written ${median(perSecond).toFixed(1)} MB/s`);
  // The page's stall includes the editor and every other store subscriber, not the writer alone.
  console.log(`  longest event-loop stall ${stall.toFixed(1)} ms (one naive stringify of the window ${naive.toFixed(1)} ms, ratio ${(stall / naive).toFixed(2)})`);

  const note5 = path.join(docs, "note-5mb.md");
  writeFileSync(note5, text(5 * MB, "note"));
  const scenarios = [
    ["small tab alone", []],
    ["20 unsaved tabs x 1 MB", files],
    ["one unsaved 5 MB note", [note5]],
  ];
  console.log("one key in a small tab, 20 keys each:");
  let alone = null;
  for (const [index, [label, open]] of scenarios.entries()) {
    const { times, bytes } = await keyToDiskRun(browser, path.join(work, `keys-${index}`), open);
    const row = { median: median(times), worst: Math.max(...times), bytes: median(bytes) };
    alone ??= row;
    console.log(`  ${label}: key to disk median ${row.median.toFixed(0)} ms, worst ${row.worst.toFixed(0)} ms` +
      ` (ratio to the tab alone ${(row.median / alone.median).toFixed(2)}); ${(row.bytes / 1024).toFixed(1)} KiB written per session write` +
      ` (ratio ${(row.bytes / alone.bytes).toFixed(2)})`);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
