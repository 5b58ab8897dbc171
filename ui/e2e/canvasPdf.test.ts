/**
 * Canvases saved as PDFs and PDFs opened as canvases, in a real engine
 * against the real host, the written files checked by independent readers:
 * poppler (pdfinfo, pdftoppm, pdftotext, pdfimages), qpdf and mutool.
 */
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import {
  mkdtemp,
  readFile,
  rm,
  truncate,
  unlink,
  writeFile,
} from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { inflateSync } from "node:zlib";
import { after, before, describe, it } from "node:test";
import { PDFDocument, PDFName, PDFRawStream, StandardFonts } from "pdf-lib";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

const run = promisify(execFile);

interface Item {
  id: string;
  kind: string;
  pts: number[];
  color: string;
  size: number;
  opacity: number;
  src?: string;
}

interface Spec {
  bg: string;
  pages: number;
  w?: number;
  h?: number;
  dark?: boolean | "app";
  pdf?: { id: string; pages: number; locked: boolean };
}

type StoreWindow = {
  quilloryStore: {
    getState(): {
      tabs: { id: string; path: string | null; canvas?: Spec }[];
      activeTab(): {
        id: string;
        path: string | null;
        canvas?: Spec;
        ink?: {
          cursor: number;
          actions: { label: string; add: Item[]; del: Item[] }[];
        };
      };
      newCanvasTab(spec: object): void;
      inkCommit(id: string, change: object): boolean;
      saveTab(id: string): Promise<void>;
      saveTabAs(id: string): Promise<void>;
      autosaveTabs(): Promise<void>;
    };
    setState(patch: object): void;
  };
};

const pen = (id: string, pts: number[], extra: Partial<Item> = {}): Item => ({
  id,
  kind: "pen",
  pts,
  color: "#1B1B1B",
  size: 8,
  opacity: 1,
  ...extra,
});

/** A horizontal black stroke, a yellow highlighter crossing it, and two copies of one picture. */
function sampleInk(picture: string): Item[] {
  return [
    pen("black", [100, 200, 0.5, 300, 200, 0.5, 500, 200, 0.5]),
    pen("marker", [300, 100, 0.5, 300, 250, 0.5, 300, 400, 0.5], {
      kind: "highlighter",
      color: "#FFC83D",
      opacity: 0.4,
      size: 24,
    }),
    {
      id: "pic1",
      kind: "image",
      pts: [600, 500, 0.5, 664, 564, 0.5],
      color: "#000000",
      size: 1,
      opacity: 1,
      src: picture,
    },
    {
      id: "pic2",
      kind: "image",
      pts: [600, 700, 0.5, 664, 764, 0.5],
      color: "#000000",
      size: 1,
      opacity: 1,
      src: picture,
    },
  ];
}

/** The first 16 bytes of SHA-256, in hex: the id a source PDF is kept under. */
const sourceId = (bytes: Uint8Array) =>
  createHash("sha256").update(bytes).digest("hex").slice(0, 32);

/** An RGB raster of the file's page `n` at 72 dpi (one pixel per point). */
async function raster(file: string, n = 1) {
  const { stdout } = await run(
    "pdftoppm",
    ["-r", "72", "-f", String(n), "-l", String(n), file],
    { encoding: "buffer", maxBuffer: 1 << 28 },
  );
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(
    stdout.subarray(0, 40).toString("latin1"),
  );
  assert.ok(header, "pdftoppm wrote a PPM");
  const width = Number(header[1]);
  const offset = header[0].length;
  return (x: number, y: number) => {
    const at = offset + (Math.round(y) * width + Math.round(x)) * 3;
    return [stdout[at]!, stdout[at + 1]!, stdout[at + 2]!] as const;
  };
}

async function catalogStream(
  file: string,
  key: string,
): Promise<Buffer | null> {
  const doc = await PDFDocument.load(await readFile(file), {
    updateMetadata: false,
  });
  const stream = doc.catalog.lookup(PDFName.of(key));
  return stream instanceof PDFRawStream ? inflateSync(stream.contents) : null;
}

/** Every reader here takes the file without complaint. */
async function readersAccept(file: string) {
  const check = await run("qpdf", ["--check", file]);
  assert.match(check.stdout, /No syntax or stream encoding errors found/);
  await run("pdftoppm", [
    "-r",
    "20",
    "-png",
    file,
    path.join(tmpdir(), `qy-render-${path.basename(file)}`),
  ]);
  const mupdf = await run("mutool", ["draw", "-q", "-o", "/dev/null", file]);
  assert.doesNotMatch(mupdf.stderr, /error/i);
}

async function pageSizes(file: string): Promise<string[]> {
  const { stdout } = await run("pdfinfo", ["-f", "1", "-l", "999", file]);
  return [...stdout.matchAll(/Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts/g)].map(
    (m) => m[1]!,
  );
}

async function pdfWithText(pages: string[], form = false): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const text of pages)
    doc.addPage([612, 792]).drawText(text, { x: 72, y: 700, size: 18, font });
  if (form)
    doc
      .getForm()
      .createTextField("reader.name")
      .addToPage(doc.getPage(0), { x: 72, y: 500, width: 200, height: 24 });
  return doc.save();
}

describe("canvas PDFs", { timeout: 900_000 }, () => {
  let browser: Browser;
  let server: TestServer;
  let page: Page;
  let dir: string;

  before(async () => {
    browser = await launchBrowser();
    dir = await mkdtemp(path.join(tmpdir(), "quillory-canvas-pdf-"));
    server = await startTestServer();
    page = await openAppPage(browser, server);
    await page.setViewportSize({ width: 1100, height: 760 });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  const activeTab = () =>
    page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore.getState().activeTab(),
    );

  const visibleItems = async () => {
    const ink = (await activeTab()).ink!;
    const map = new Map<string, Item>();
    for (const action of ink.actions.slice(0, ink.cursor)) {
      const added = new Set(action.add.map((item) => item.id));
      for (const item of action.del)
        if (!added.has(item.id)) map.delete(item.id);
      for (const item of action.add) map.set(item.id, item);
    }
    return [...map.values()];
  };

  async function draw(items: Item[]) {
    await page.evaluate((items) => {
      const state = (window as unknown as StoreWindow).quilloryStore.getState();
      const id = state.activeTab().id;
      for (const item of items)
        state.inkCommit(id, {
          kind: "add",
          label: `Draw ${item.id}`,
          add: [item],
          del: [],
        });
    }, items);
  }

  async function answerDialogs(answers: unknown[]) {
    assert.equal(
      await postTestRoute(page, server, "dialog-answers", answers),
      200,
    );
  }

  async function untilFile(
    file: string,
    check: (bytes: Buffer | null) => boolean,
  ) {
    for (;;) {
      if (check(await readFile(file).catch(() => null))) return;
      await page.waitForTimeout(50);
    }
  }

  /** Saves the active canvas under `file` with Save As, and waits until it is written. */
  async function saveAs(file: string) {
    await answerDialogs([file]);
    const before = await readFile(file).catch(() => null);
    await page.evaluate(() => {
      const state = (window as unknown as StoreWindow).quilloryStore.getState();
      return state.saveTabAs(state.activeTab().id);
    });
    await untilFile(
      file,
      (bytes) =>
        bytes !== null &&
        bytes.length > 0 &&
        !bytes.equals(before ?? Buffer.alloc(0)),
    );
    await untilFile(file, () => true);
  }

  async function saveInPlace() {
    await page.evaluate(() => {
      const state = (window as unknown as StoreWindow).quilloryStore.getState();
      return state.saveTab(state.activeTab().id);
    });
  }

  async function newCanvas(spec: Spec) {
    await page.evaluate(
      (spec) =>
        (window as unknown as StoreWindow).quilloryStore
          .getState()
          .newCanvasTab(spec),
      spec,
    );
    await page.locator(".qy-canvas-area[data-view]").waitFor();
  }

  async function openFile(file: string) {
    assert.equal(
      await postTestRoute(page, server, "emit", {
        event: "quillory:open-file",
        payload: file,
        target: "main",
      }),
      200,
    );
  }

  async function openCanvas(file: string) {
    await openFile(file);
    await page
      .locator(".qy-tab.active", { hasText: path.basename(file) })
      .waitFor();
    await page.locator(".qy-canvas-area[data-view]").waitFor();
  }

  /** The message box shown now, as [title, text]; it is closed with OK. */
  async function message(): Promise<[string, string]> {
    const box = page.locator(".qy-message");
    await box.waitFor();
    const shown: [string, string] = [
      await box.locator("h2").innerText(),
      await box.locator("p").innerText(),
    ];
    await box.getByRole("button", { name: "OK" }).click();
    await box.waitFor({ state: "detached" });
    return shown;
  }

  const picture = () =>
    page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 16;
      canvas.height = 16;
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#E5252A";
      ctx.fillRect(0, 0, 16, 16);
      return canvas.toDataURL("image/png");
    });

  it("saves each paper kind as a clean PDF with vector ink, paper and the canvas data", async () => {
    const src = await picture();
    const kinds: [string, Spec][] = [
      ["blank", { bg: "letter", pages: 1, w: 816, h: 1056 }],
      ["dark", { bg: "letter", pages: 2, w: 816, h: 1056, dark: true }],
      ["ruled", { bg: "ruled", pages: 1, w: 816, h: 1056 }],
      ["rough", { bg: "rough", pages: 1, w: 816, h: 1056 }],
      ["infinite", { bg: "infinite", pages: 1 }],
    ];
    for (const [name, spec] of kinds) {
      await newCanvas(spec);
      await draw(sampleInk(src));
      const file = path.join(dir, `${name}.pdf`);
      await saveAs(file);
      await readersAccept(file);

      const data = JSON.parse(
        (await catalogStream(file, "QuilloryCanvas"))!.toString("utf8"),
      );
      assert.equal(data.type, "quillory-canvas");
      assert.equal(data.v, 1);
      assert.deepEqual(data.canvas, spec);
      assert.equal(data.ink.cursor, 4);
      assert.deepEqual(Object.values(data.ink.imgs), [src]);

      // pdfimages lists every drawn image with its object number (the rough paper's tile too).
      const pictures = (await run("pdfimages", ["-list", file])).stdout
        .trim()
        .split("\n")
        .slice(2)
        .map((line) => line.trim().split(/\s+/))
        .filter((columns) => columns[3] === "16");
      assert.equal(pictures.length, 2, "both pictures drawn");
      assert.equal(
        new Set(pictures.map((columns) => columns[10])).size,
        1,
        "equal pictures share one image object",
      );

      const px = await raster(file);
      if (name === "infinite") {
        // The page starts 40 units left of and above the ink.
        // Items span x 100..664 and y 100..764; 40 units around them, at 0.75 points a unit.
        assert.deepEqual(await pageSizes(file), ["483 x 558"]);
        const [r] = px((200 - 60) * 0.75, (200 - 60) * 0.75);
        assert.ok(r < 90, `black ink on the page: ${r}`);
        continue;
      }
      assert.deepEqual(
        await pageSizes(file),
        Array(spec.pages).fill("612 x 792"),
      );
      const ink = px(400 * 0.75, 200 * 0.75);
      const marker = px(300 * 0.75, 330 * 0.75);
      const crossing = px(300 * 0.75, 200 * 0.75);
      const paper = px(700 * 0.75, 950 * 0.75);
      if (name === "dark") {
        assert.ok(
          paper.every((c) => c < 40),
          `dark paper: ${paper}`,
        );
        assert.ok(
          ink.every((c) => c > 200),
          `black ink is written light on dark paper: ${ink}`,
        );
        continue;
      }
      assert.ok(
        ink.every((c) => c < 90),
        `black ink: ${ink}`,
      );
      assert.ok(
        marker[0] > 225 && marker[2] > 120 && marker[2] < 215,
        `see-through yellow highlighter: ${marker}`,
      );
      assert.ok(
        crossing[0] < 160,
        `ink stays visible under the highlighter: ${crossing}`,
      );
      if (name === "ruled") {
        const rule = [95, 96, 97].map((y) => px(600 * 0.75, y));
        assert.ok(
          rule.some(([r, , b]) => b - r > 20),
          `a blue rule at 128 units: ${JSON.stringify(rule)}`,
        );
        const margin = [71, 72, 73].map((x) => px(x, 900 * 0.75));
        assert.ok(
          margin.some(([r, g]) => r - g > 40),
          `a red margin: ${JSON.stringify(margin)}`,
        );
      }
      if (name === "rough")
        assert.ok(
          paper[0] > 200 && paper[0] > paper[2],
          `rough paper tint: ${paper}`,
        );
      if (name === "blank")
        assert.ok(
          paper.every((c) => c > 245),
          `white paper: ${paper}`,
        );
    }
  });

  it("reopens a saved canvas with its items and history; Ctrl+Z undoes the last stroke", async () => {
    const file = path.join(dir, "blank.pdf");
    const before = (await activeTab()).id;
    await openCanvas(file);
    assert.notEqual((await activeTab()).id, before);
    const tab = await activeTab();
    assert.deepEqual(tab.canvas, { bg: "letter", pages: 1, w: 816, h: 1056 });
    assert.deepEqual(
      tab.ink!.actions.map((a) => a.label),
      ["Draw black", "Draw marker", "Draw pic1", "Draw pic2"],
    );
    assert.deepEqual(
      (await visibleItems()).map((item) => item.id),
      ["black", "marker", "pic1", "pic2"],
    );
    await page.keyboard.press("Control+z");
    assert.deepEqual(
      (await visibleItems()).map((item) => item.id),
      ["black", "marker", "pic1"],
    );
  });

  it("opens a two-page PDF as a canvas and saves it in place with its text and source kept", async () => {
    const original = await pdfWithText([
      "First page words",
      "Second page words",
    ]);
    const file = path.join(dir, "report.pdf");
    await writeFile(file, original);
    const textBefore = (await run("pdftotext", [file, "-"])).stdout;
    await openCanvas(file);
    const tab = await activeTab();
    assert.equal(tab.canvas?.bg, "pdf");
    assert.equal(tab.canvas?.pdf?.id, sourceId(original));
    assert.equal(tab.canvas?.pages, 2);
    const kept = path.join(
      server.configDir,
      "pdf-sources",
      `${sourceId(original)}.pdf`,
    );
    await untilFile(
      kept,
      (bytes) => bytes !== null && bytes.equals(Buffer.from(original)),
    );

    await draw([
      pen("note", [100, 900, 0.5, 400, 900, 0.5], { color: "#E5252A" }),
    ]);
    await saveInPlace();
    await untilFile(
      file,
      (bytes) => bytes !== null && !bytes.equals(Buffer.from(original)),
    );
    await readersAccept(file);
    assert.equal((await run("pdftotext", [file, "-"])).stdout, textBefore);
    const source = await catalogStream(file, "QuillorySource");
    assert.ok(
      source?.equals(Buffer.from(original)),
      "the source is kept byte for byte",
    );
    assert.deepEqual(await pageSizes(file), ["612 x 792", "612 x 792"]);
    const [r, g] = (await raster(file))(250 * 0.75, 900 * 0.75);
    assert.ok(r > 180 && g < 90, `red ink over the original page: ${r},${g}`);
  });

  it("keeps a form field on its page", async () => {
    const file = path.join(dir, "form.pdf");
    await writeFile(file, await pdfWithText(["Form"], true));
    await openCanvas(file);
    const original = await readFile(file);
    await draw([pen("tick", [100, 100, 0.5, 140, 140, 0.5])]);
    await saveInPlace();
    await untilFile(file, (bytes) => bytes !== null && !bytes.equals(original));
    await readersAccept(file);
    const { stdout } = await run("qpdf", [
      "--json",
      "--json-key=acroform",
      file,
    ]);
    const fields = (
      JSON.parse(stdout) as {
        acroform: { fields: { fullname: string; pageposfrom1: number }[] };
      }
    ).acroform.fields;
    assert.deepEqual(
      fields.map((field) => [field.fullname, field.pageposfrom1]),
      [["reader.name", 1]],
    );
  });

  it("gives its message for each PDF that cannot be opened", async () => {
    const damaged = path.join(dir, "damaged.pdf");
    await writeFile(damaged, "this is not a PDF at all");
    const empty = path.join(dir, "empty.pdf");
    await writeFile(
      empty,
      await (await PDFDocument.create()).save({ addDefaultPage: false }),
    );
    const plain = path.join(dir, "plain.pdf");
    await writeFile(plain, await pdfWithText(["Secret"]));
    const password = path.join(dir, "password.pdf");
    await run("qpdf", [
      "--encrypt",
      "user",
      "owner",
      "256",
      "--",
      plain,
      password,
    ]);
    // The same file with a security handler no reader knows, of the same length so its offsets hold.
    const foreign = path.join(dir, "foreign-encryption.pdf");
    const locked = await readFile(password);
    const handler = locked.indexOf("/Standard");
    assert.ok(handler > 0, "qpdf names the standard security handler");
    locked.write("/Wrongful", handler, "latin1");
    await writeFile(foreign, locked);
    const huge = path.join(dir, "huge.pdf");
    await writeFile(huge, "");
    await truncate(huge, 64 * 1024 * 1024 + 1);
    const badData = path.join(dir, "bad-data.pdf");
    const doc = await PDFDocument.load(
      await readFile(path.join(dir, "blank.pdf")),
      { updateMetadata: false },
    );
    const { deflateSync } = await import("node:zlib");
    doc.catalog.set(
      PDFName.of("QuilloryCanvas"),
      doc.context.register(
        doc.context.stream(
          deflateSync(JSON.stringify({ canvas: { bg: "letter", pages: 1e7 } })),
          { Filter: "FlateDecode" },
        ),
      ),
    );
    await writeFile(badData, await doc.save());

    const cases: [string, RegExp][] = [
      [damaged, /^This PDF is damaged or not a valid PDF file\.$/],
      [empty, /^This PDF has no pages, so there is nothing to open\.$/],
      [
        password,
        /^This PDF needs a password to open, and Quillory cannot open password-protected PDFs\.$/,
      ],
      [
        foreign,
        /^This PDF is encrypted in a way Quillory cannot read\.$/,
      ],
      [huge, /too large to open \(64 MB limit\)/],
      [badData, /^The canvas data inside this PDF is damaged\.$/],
    ];
    for (const [file, text] of cases) {
      await openFile(file);
      const [title, shown] = await message();
      assert.equal(title, "Cannot open PDF", file);
      assert.match(shown, text);
    }
  });

  it("opens a PDF with only an owner password locked, and refuses to save it", async () => {
    const plain = path.join(dir, "plain.pdf");
    const locked = path.join(dir, "owner.pdf");
    await run("qpdf", [
      "--encrypt",
      "",
      "owner",
      "256",
      "--modify=none",
      "--",
      plain,
      locked,
    ]);
    const before = await readFile(locked);
    await openCanvas(locked);
    assert.equal((await activeTab()).canvas?.pdf?.locked, true);
    await draw([pen("ink", [100, 100, 0.5, 200, 200, 0.5])]);
    await saveInPlace();
    const [title, text] = await message();
    assert.equal(title, "Cannot save this PDF");
    assert.match(text, /owner password that blocks changes/);
    assert.ok((await readFile(locked)).equals(before));
  });

  it("turns a canvas whose source is gone into paper that never overwrites the original", async () => {
    const file = path.join(dir, "vanishing.pdf");
    const original = await pdfWithText(["Will vanish"]);
    await writeFile(file, original);
    await openCanvas(file);
    await draw([pen("ink", [100, 100, 0.5, 200, 200, 0.5])]);
    // The source is nowhere to be found: not in memory, not kept, not in the file.
    await page.evaluate(() => {
      const store = (window as unknown as StoreWindow).quilloryStore;
      const state = store.getState();
      const id = state.activeTab().id;
      store.setState({
        tabs: state.tabs.map((tab) =>
          tab.id === id
            ? {
                ...tab,
                canvas: {
                  ...tab.canvas,
                  pdf: { ...tab.canvas!.pdf, id: "f".repeat(32) },
                },
              }
            : tab,
        ),
      });
    });
    await answerDialogs([null, null]);
    await saveInPlace();
    const [title, text] = await message();
    assert.equal(title, "PDF pages missing");
    assert.match(
      text,
      /could not be found .* Your ink is kept on blank pages\. Choose where to save it as a new canvas\.$/,
    );
    await page.waitForTimeout(300);
    const tab = await activeTab();
    assert.equal(tab.path, null);
    assert.equal(tab.canvas?.bg, "letter");
    await saveInPlace();
    await page.evaluate(() =>
      (window as unknown as StoreWindow).quilloryStore
        .getState()
        .autosaveTabs(),
    );
    await page.waitForTimeout(500);
    assert.ok(
      (await readFile(file)).equals(Buffer.from(original)),
      "the original file is untouched",
    );
    await unlink(file);
  });
});
