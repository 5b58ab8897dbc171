/**
 * Session-ink files kept and restored through the real host: written via a
 * temporary file and committed, skipped when unchanged, tidied when stale,
 * and restored only when at least as new as the session.
 */
import assert from "node:assert/strict";
import { mkdir, readFile, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { openInkPage } from "./inkModule.js";
import { startTestServer, type TestServer } from "./server.js";

interface Tab {
  readonly id: string;
  readonly path: string | null;
  readonly ink?: unknown;
  readonly inkRev?: number;
  readonly savedInkRev?: number;
}

interface Keeper {
  keep(tabs: Tab[]): Promise<void>;
  restore(tab: Tab): Promise<Tab>;
}

type InkWindow = Window & {
  quilloryInk: { createSessionInkKeeper(): Keeper };
  keepers: Keeper[];
};

const stroke = (id: string) => ({
  id,
  kind: "pen",
  style: "basic",
  pts: [1, 2, 0.5, 3, 4, 0.5],
  color: "#1B1B1B",
  size: 3,
  opacity: 1,
});
const inkOf = (...ids: string[]) => ({
  v: 1,
  cursor: ids.length,
  recordings: [],
  actions: ids.map((id) => ({
    id: `a-${id}`,
    t: 1,
    kind: "add",
    label: "Pen stroke",
    add: [stroke(id)],
    del: [],
  })),
});

describe("session-ink files through the host", { timeout: 120_000 }, () => {
  let server: TestServer;
  let browser: Browser;
  let page: Page;
  let folder: string;

  before(async () => {
    server = await startTestServer();
    browser = await launchBrowser();
    page = await openInkPage(browser, server);
    folder = path.join(server.configDir, "session-ink");
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  /** A keeper per simulated launch; `launch` picks which one. */
  function keep(launch: number, tabs: Tab[]): Promise<void> {
    return page.evaluate(
      ({ launch, tabs }) => {
        const w = window as unknown as InkWindow;
        w.keepers ??= [];
        w.keepers[launch] ??= w.quilloryInk.createSessionInkKeeper();
        return w.keepers[launch]!.keep(tabs);
      },
      { launch, tabs },
    );
  }

  function restore(launch: number, tab: Tab): Promise<Tab> {
    return page.evaluate(
      ({ launch, tab }) => {
        const w = window as unknown as InkWindow;
        w.keepers ??= [];
        w.keepers[launch] ??= w.quilloryInk.createSessionInkKeeper();
        return w.keepers[launch]!.restore(tab);
      },
      { launch, tab },
    );
  }

  const unsaved: Tab = {
    id: "tab/1:a",
    path: null,
    ink: inkOf("x", "y"),
    inkRev: 3,
    savedInkRev: 0,
  };
  const fileOf = (name: string) => path.join(folder, name);

  it("writes unsaved ink only, through a committed temporary file", async () => {
    await keep(0, [
      unsaved,
      {
        id: "clean",
        path: "/tmp/doc.pdf",
        ink: inkOf("z"),
        inkRev: 2,
        savedInkRev: 2,
      },
      { id: "blank", path: null, ink: inkOf(), inkRev: 0, savedInkRev: 0 },
    ]);
    assert.deepEqual(await readdir(folder), ["tab_1_a.ink.json"]);
    const file = JSON.parse(await readFile(fileOf("tab_1_a.ink.json"), "utf8"));
    assert.equal(file.rev, 3);
    assert.deepEqual(
      file.ink.actions.map((a: { add: { id: string }[] }) => a.add[0]!.id),
      ["x", "y"],
    );
  });

  it("skips a tab whose revision was written and tidies stale files", async () => {
    const marker = '{"rev":3,"ink":{"kept":"as is"}}';
    await writeFile(fileOf("tab_1_a.ink.json"), marker);
    await writeFile(fileOf("gone.ink.json"), "{}");
    await writeFile(fileOf("half.ink.json.tmp"), "{");
    await writeFile(fileOf("tab_1_a.ink.json.tmp"), "{");
    await writeFile(fileOf("notes.txt"), "not ink");
    await keep(0, [unsaved]);
    assert.deepEqual((await readdir(folder)).sort(), [
      "notes.txt",
      "tab_1_a.ink.json",
      "tab_1_a.ink.json.tmp",
    ]);
    assert.equal(await readFile(fileOf("tab_1_a.ink.json"), "utf8"), marker);

    await keep(0, [{ ...unsaved, ink: inkOf("x"), inkRev: 4 }]);
    assert.equal(
      JSON.parse(await readFile(fileOf("tab_1_a.ink.json"), "utf8")).rev,
      4,
    );
    await keep(0, [
      { ...unsaved, savedInkRev: 4, path: "/tmp/doc.pdf", inkRev: 4 },
    ]);
    assert.deepEqual(await readdir(folder), ["notes.txt"]);
  });

  it("restores a file at least as new as the session and takes its revision", async () => {
    await keep(0, [{ ...unsaved, ink: inkOf("p", "q", "r"), inkRev: 7 }]);
    const older = { ...unsaved, ink: inkOf("p"), inkRev: 5 };
    const restored = await restore(1, older);
    assert.equal(restored.inkRev, 7);
    assert.equal((restored.ink as { actions: unknown[] }).actions.length, 3);
    // The restored revision counts as written: keeping it again leaves the file alone.
    await writeFile(fileOf("tab_1_a.ink.json"), '{"rev":7,"ink":{}}');
    await keep(1, [restored]);
    assert.equal(
      await readFile(fileOf("tab_1_a.ink.json"), "utf8"),
      '{"rev":7,"ink":{}}',
    );
  });

  const staleCases = [
    {
      name: "older than the session",
      file: '{"rev":2,"ink":{"actions":[]}}',
      tab: { ...unsaved, inkRev: 5 },
    },
    {
      name: "for saved ink",
      file: '{"rev":9,"ink":{"actions":[]}}',
      tab: { ...unsaved, path: "/tmp/a.pdf", inkRev: 5, savedInkRev: 5 },
    },
    { name: "unreadable", file: "{not json", tab: unsaved },
    { name: "without ink", file: '{"rev":9}', tab: unsaved },
  ];
  it("keeps a file whose revision no count of changes reaches aside, and the session's ink", async () => {
    await mkdir(folder, { recursive: true });
    // At 2^53 adding one no longer changes the number, so later changes could never be told apart.
    const file = `{"rev":${2 ** 53},"ink":${JSON.stringify(inkOf("lost"))}}`;
    await writeFile(fileOf("tab_1_a.ink.json"), file);
    const restored = await restore(3, unsaved);
    assert.deepEqual(restored, unsaved);
    const aside = (await readdir(folder)).filter((entry) =>
      /^tab_1_a\.unreadable-\d{8}-\d{6}\.json$/.test(entry),
    );
    assert.equal(aside.length, 1);
    assert.equal(await readFile(fileOf(aside[0]!), "utf8"), file);
    // Keeping writes the session's ink afresh and leaves the rescued file alone.
    await keep(3, [restored]);
    assert.equal(
      JSON.parse(await readFile(fileOf("tab_1_a.ink.json"), "utf8")).rev,
      unsaved.inkRev,
    );
    assert.ok((await readdir(folder)).includes(aside[0]!));
  });

  for (const { name, file, tab } of staleCases) {
    it(`deletes a session-ink file ${name} and keeps the session's ink`, async () => {
      await mkdir(folder, { recursive: true });
      await writeFile(fileOf("tab_1_a.ink.json"), file);
      const restored = await restore(2, tab);
      assert.deepEqual(restored, tab);
      assert.ok(!(await readdir(folder)).includes("tab_1_a.ink.json"));
    });
  }
});
