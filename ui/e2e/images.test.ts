/**
 * Images in Markdown notes, in a real engine against the real host: pasted
 * and dropped pictures land in the assets folder and show in their own note,
 * the toolbar and the handles change exactly the image's text, stickers
 * restack, an untitled note's pictures follow it to its first file, and a
 * hostile image stays one inert picture.
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { deflateSync } from "node:zlib";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  loadAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

interface Tab {
  readonly id: string;
  readonly path: string | null;
  readonly title: string;
  readonly content: string;
}

interface ImagesStore {
  readonly tabs: Tab[];
  readonly activeId: string | null;
  openPaths(paths: string[]): Promise<void>;
  saveTab(id: string): Promise<void>;
  saveTabAs(id: string): Promise<void>;
  closeTab(id: string, afterConfirm?: boolean): void;
}

/** The page's window with its store, as the tests reach it. */
type StoreWindow = { quilloryStore: { getState(): ImagesStore } };

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
/** A solid-colour PNG; stored without compression, so equal sizes give equal byte counts. */
function solidPng(width: number, height: number, rgb: number[]): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.from([0, ...Array(width).fill(rgb).flat()]);
  const raw = Buffer.concat(Array(height).fill(row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 0 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const RED = [220, 20, 20];
const BLUE = [20, 20, 220];

describe("images in notes", { timeout: 300_000 }, () => {
  let dir: string;
  let browser: Browser;
  let server: TestServer;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-images-"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  async function freshPage(): Promise<Page> {
    await server?.stop();
    server = await startTestServer();
    const page = await browser.newPage({
      viewport: { width: 1100, height: 800 },
    });
    page.on("pageerror", (error) => assert.fail(error.message));
    await loadAppPage(page, server);
    return page;
  }

  async function openNote(page: Page, name: string, text: string) {
    const file = path.join(dir, name);
    await writeFile(file, text);
    await page.evaluate(
      (file) =>
        (window as unknown as StoreWindow).quilloryStore
          .getState()
          .openPaths([file]),
      file,
    );
    await page.locator(".qy-tab.active", { hasText: name }).waitFor();
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    return file;
  }

  const activeText = (page: Page) =>
    page.evaluate(() => {
      const state = (window as unknown as StoreWindow).quilloryStore.getState();
      return state.tabs.find((tab) => tab.id === state.activeId)?.content ?? "";
    });

  async function textBecomes(page: Page, check: (text: string) => boolean) {
    let text = "";
    for (let attempt = 0; attempt < 200; attempt++) {
      text = await activeText(page);
      if (check(text)) return text;
      await page.waitForTimeout(50);
    }
    assert.fail(`the note's text never got there: ${JSON.stringify(text)}`);
  }

  /** Pastes a clipboard holding one PNG into the active editor. */
  async function pastePng(page: Page, png: Buffer, name = "image.png") {
    await page.locator(".qy-editor-scroll[data-active] .cm-content").focus();
    await page.evaluate(
      ({ bytes, name }) => {
        const data = new DataTransfer();
        data.items.add(
          new File([new Uint8Array(bytes)], name, { type: "image/png" }),
        );
        document
          .querySelector(".qy-editor-scroll[data-active] .cm-content")!
          .dispatchEvent(
            new ClipboardEvent("paste", {
              clipboardData: data,
              bubbles: true,
              cancelable: true,
            }),
          );
      },
      { bytes: [...png], name },
    );
  }

  /** The colour at the centre of every picture shown in the active note. */
  function shownColours(page: Page): Promise<number[][]> {
    return page.evaluate(async () => {
      const images = [
        ...document.querySelectorAll<HTMLImageElement>(
          ".qy-editor-scroll[data-active] img.cm-img",
        ),
      ];
      await Promise.all(images.map((img) => img.decode().catch(() => null)));
      return images.map((img) => {
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const context = canvas.getContext("2d")!;
        context.drawImage(img, 0, 0);
        const x = Math.floor(img.naturalWidth / 2);
        const y = Math.floor(img.naturalHeight / 2);
        return [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
      });
    });
  }

  const line = (page: Page, text: string) =>
    page.locator(".qy-editor-scroll[data-active] .cm-line", { hasText: text });

  const targetsOf = (text: string) =>
    [...text.matchAll(/!\[[^\]]*\]\(<?([^)>]+)>?\)/g)].map((m) => m[1]!);

  it("keeps two different clipboard pictures of one name and size apart, each note showing its own", async () => {
    const page = await freshPage();
    const red = solidPng(8, 8, RED);
    const blue = solidPng(8, 8, BLUE);
    assert.equal(red.length, blue.length);

    await openNote(page, "first.md", "");
    await pastePng(page, red);
    const first = await textBecomes(page, (t) => t.startsWith("![]("));
    await openNote(page, "second.md", "");
    await pastePng(page, blue);
    await pastePng(page, red);
    const second = await textBecomes(page, (t) => targetsOf(t).length === 2);

    const [redFile] = targetsOf(first);
    const [blueFile, redAgain] = targetsOf(second);
    assert.notEqual(redFile, blueFile);
    assert.deepEqual(await readFile(redFile!), red);
    assert.deepEqual(await readFile(blueFile!), blue);
    assert.deepEqual(await readFile(redAgain!), red);
    assert.deepEqual(await shownColours(page), [BLUE, RED]);
    await page.locator(".qy-tab", { hasText: "first.md" }).click();
    await page.locator(".qy-editor-scroll[data-active] img.cm-img").waitFor();
    assert.deepEqual(await shownColours(page), [RED]);
    await page.close();
  });

  it("saves a dropped image file and inserts it with its name as alt text", async () => {
    const page = await freshPage();
    await openNote(page, "drop.md", "Text\n");
    await page.keyboard.press("Control+End");
    await page.evaluate(
      (bytes) => {
        const data = new DataTransfer();
        data.items.add(
          new File([new Uint8Array(bytes)], "holiday.png", {
            type: "image/png",
          }),
        );
        data.items.add(
          new File(["notes"], "notes.txt", { type: "text/plain" }),
        );
        document
          .querySelector(".qy-editor-scroll[data-active] .cm-content")!
          .dispatchEvent(
            new DragEvent("drop", {
              dataTransfer: data,
              bubbles: true,
              cancelable: true,
              clientX: 200,
              clientY: 200,
            }),
          );
      },
      [...solidPng(6, 6, BLUE)],
    );
    const text = await textBecomes(page, (t) => t.includes("![holiday.png]("));
    assert.match(
      text,
      /^Text\n!\[holiday\.png\]\([^)]*\/Files\/drop\/holiday-[0-9a-f]{16}\.png\)$/,
    );
    assert.equal(targetsOf(text).length, 1);
    await page.close();
  });

  it("changes exactly the image's text from its toolbar, and Backspace removes a selected image in one step", async () => {
    const page = await freshPage();
    const png = path.join(dir, "pic.png");
    await writeFile(png, solidPng(200, 100, RED));
    await openNote(
      page,
      "tools.md",
      "Intro line\n\n![pic](pic.png)\n\nAfter\n",
    );
    const wrap = page.locator(".cm-image-wrap");
    await wrap.locator("img").click();
    await page.locator(".cm-image-wrap.cm-image-selected").waitFor();

    const tool = (command: string) =>
      page.locator(`.cm-image-selected [data-image-command="${command}"]`);
    await tool("center").click();
    await textBecomes(
      page,
      (t) =>
        t ===
        'Intro line\n\n![pic](pic.png "quillory-align:center")\n\nAfter\n',
    );
    await tool("size").click();
    await page
      .locator('.cm-image-selected .cm-image-size-option[data-image-size="50"]')
      .click();
    await textBecomes(
      page,
      (t) =>
        t ===
        'Intro line\n\n![pic](pic.png "quillory-align:center;quillory-size:50")\n\nAfter\n',
    );
    await tool("inline").click();
    await textBecomes(
      page,
      (t) =>
        t ===
        'Intro line ![pic](pic.png "quillory-size:50;quillory-prev:center")\n\nAfter\n',
    );
    await page.locator(".cm-image-selected").waitFor();
    await page.keyboard.press("Backspace");
    await textBecomes(page, (t) => t === "Intro line \n\nAfter\n");
    await page.keyboard.press("Control+z");
    await textBecomes(
      page,
      (t) =>
        t ===
        'Intro line ![pic](pic.png "quillory-size:50;quillory-prev:center")\n\nAfter\n',
    );
    await page.close();
  });

  it("writes the width on release only, and a crop edge snaps back to the picture's edge", async () => {
    const page = await freshPage();
    await writeFile(path.join(dir, "wide.png"), solidPng(400, 200, BLUE));
    await openNote(page, "handles.md", "Top\n\n![w](wide.png)\n");
    const frame = page.locator(".cm-image-frame");
    await frame.locator("img").click();
    const handle = page.locator(".cm-image-selected .cm-image-resize-se");
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x - 95, box.y + 5, { steps: 5 });
    assert.equal(await activeText(page), "Top\n\n![w](wide.png)\n");
    const during = (await frame.boundingBox())!.width;
    assert.ok(
      Math.abs(during - 300) <= 2,
      `frame ${during} px wide while dragging`,
    );
    await page.mouse.up();
    await textBecomes(
      page,
      (t) => t === 'Top\n\n![w](wide.png "quillory-width:300")\n',
    );

    // Crop 60 px off the right, then drag that edge back to within 8 px of the picture's edge.
    const cropEdge = async (dx: number) => {
      const edge = (await page
        .locator(".cm-image-selected .cm-image-crop-e")
        .boundingBox())!;
      await page.mouse.move(edge.x + 2, edge.y + 6);
      await page.mouse.down();
      await page.mouse.move(edge.x + 2 + dx, edge.y + 6, { steps: 4 });
      const snapped = await page
        .locator(".cm-image-selected .cm-image-crop-e")
        .evaluate((el) => el.classList.contains("cm-image-snapped"));
      await page.mouse.up();
      return snapped;
    };
    assert.equal(await cropEdge(-60), false);
    const cropped = await textBecomes(page, (t) =>
      t.includes("quillory-crop:"),
    );
    assert.match(cropped, /quillory-width:240;quillory-crop:0,0,20,0"/);
    await page.locator(".cm-image-selected").waitFor();
    assert.equal(await cropEdge(54), true);
    await textBecomes(
      page,
      (t) => t === 'Top\n\n![w](wide.png "quillory-width:300")\n',
    );
    await page.close();
  });

  it("stacks stickers over the text and renumbers equal layers when one comes forward", async () => {
    const page = await freshPage();
    await writeFile(path.join(dir, "s.png"), solidPng(40, 40, RED));
    const sticker = (n: number, x: number) =>
      `![s${n}](s.png "quillory-align:sticker;quillory-width:60;quillory-pos:${x},40;quillory-z:2")`;
    const text = `Words under the stickers.\n\n${sticker(1, 20)} ${sticker(2, 120)} ${sticker(3, 220)}\n`;
    await openNote(page, "stickers.md", text);
    const layer = page.locator(
      ".qy-editor-scroll[data-active] .qy-sticker-layer",
    );
    await layer.locator(".cm-image-sticker").nth(2).waitFor();
    assert.equal(await page.locator(".cm-image-anchor").count(), 3);
    await layer.locator('.cm-image-sticker img[alt="s1"]').click();
    await page.locator(".cm-image-sticker.cm-image-selected").waitFor();
    await page.keyboard.press("Control+BracketRight");
    const restacked = await textBecomes(page, (t) => t !== text);
    assert.deepEqual(
      [...restacked.matchAll(/!\[(s\d)\][^"]*"[^"]*quillory-z:(\d+)/g)].map(
        (m) => [m[1], m[2]],
      ),
      [
        ["s1", "2"],
        ["s2", "1"],
        ["s3", "3"],
      ],
    );
    const zIndex = await layer
      .locator('.cm-image-sticker img[alt="s3"]')
      .evaluate(
        (img) => getComputedStyle(img.closest(".cm-image-frame")!).zIndex,
      );
    assert.equal(zIndex, "13");
    await page.close();
  });

  it('moves an untitled note\'s pasted picture with it when it is saved as "Meeting notes.md"', async () => {
    const page = await freshPage();
    const id = await page.evaluate(
      () =>
        (window as unknown as StoreWindow).quilloryStore.getState().activeId!,
    );
    await page.locator(".qy-editor-scroll[data-active] .cm-content").waitFor();
    await pastePng(page, solidPng(10, 10, BLUE), "screenshot.png");
    const untitled = await textBecomes(page, (t) => t.includes("/Unsaved/"));
    const [before] = targetsOf(untitled);
    assert.ok(before?.includes(`/Unsaved/${id}/`), before);

    const target = path.join(dir, "Meeting notes.md");
    assert.equal(
      await postTestRoute(page, server, "dialog-answers", [target]),
      200,
    );
    await page.evaluate(
      (id) =>
        (window as unknown as StoreWindow).quilloryStore
          .getState()
          .saveTabAs(id),
      id,
    );
    const saved = await readFile(target, "utf8");
    assert.match(
      saved,
      /^!\[\]\(<[^>]*\/Files\/Meeting notes\/screenshot-[0-9a-f]{16}\.png>\)$/,
    );
    const [after] = targetsOf(saved);
    assert.deepEqual(await readFile(after!), solidPng(10, 10, BLUE));
    await assert.rejects(readFile(before!));

    await page.evaluate(
      (id) =>
        (window as unknown as StoreWindow).quilloryStore
          .getState()
          .closeTab(id, true),
      id,
    );
    await page.evaluate(
      (file) =>
        (window as unknown as StoreWindow).quilloryStore
          .getState()
          .openPaths([file]),
      target,
    );
    await page
      .locator(".qy-tab.active", { hasText: "Meeting notes.md" })
      .waitFor();
    // The closed tab's editor may still be leaving while the new one shows.
    await page.waitForFunction(
      () =>
        document.querySelectorAll(".qy-editor-scroll[data-active] img.cm-img")
          .length === 1,
    );
    assert.deepEqual(await shownColours(page), [BLUE]);
    await page.close();
  });

  it("moves a block image by its Move button and copies it with Alt held", async () => {
    const page = await freshPage();
    await writeFile(path.join(dir, "m.png"), solidPng(120, 60, BLUE));
    const image = '![m](m.png "quillory-align:center")';
    await openNote(
      page,
      "move.md",
      `Intro paragraph\n\n${image}\n\nMiddle paragraph\n\nEnd line\n`,
    );
    await page.locator(".cm-image-wrap img").click();
    const move = page.locator(".cm-image-selected [data-image-move]");

    /** Drags the Move button to `part` (0 top, 1 bottom) of the line holding `text`. */
    const dragTo = async (text: string, part: number) => {
      const from = (await move.boundingBox())!;
      const to = (await line(page, text).boundingBox())!;
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(to.x + 40, to.y + to.height * part, { steps: 6 });
      const shown = await page.locator(".qy-drop-line").isVisible();
      await page.mouse.up();
      return shown;
    };

    assert.equal(await dragTo("End line", 0.8), true);
    await textBecomes(
      page,
      (t) =>
        t === `Intro paragraph\n\nMiddle paragraph\n\nEnd line\n\n${image}\n`,
    );
    await page.locator(".cm-image-selected").waitFor();
    assert.equal(await page.locator(".qy-drop-line").count(), 0);

    await page.keyboard.down("Alt");
    await page.locator(".qy-editor-host.qy-alt-held").first().waitFor();
    assert.equal(
      await move.evaluate((button) => getComputedStyle(button).cursor),
      "copy",
    );
    await dragTo("Intro paragraph", 0.2);
    await page.keyboard.up("Alt");
    await textBecomes(
      page,
      (t) =>
        t ===
        `${image}\n\nIntro paragraph\n\nMiddle paragraph\n\nEnd line\n\n${image}\n`,
    );
    assert.equal(await page.locator(".qy-editor-host.qy-alt-held").count(), 0);
    await page.close();
  });

  it("keeps a selected image's toolbar in view while scrolling, and draws a line-high caret beside an image", async () => {
    const page = await freshPage();
    await writeFile(path.join(dir, "tall.png"), solidPng(200, 400, RED));
    const filler = (n: number) =>
      Array.from({ length: n }, (_, i) => `Line ${i + 1}`);
    await openNote(
      page,
      "toolbar.md",
      [
        ...filler(10),
        "",
        "![t](tall.png)",
        "",
        ...filler(40),
        "",
        "Before ![t](tall.png) after",
        "",
      ].join("\n"),
    );
    const scroller = page.locator(
      ".qy-editor-scroll[data-active] .cm-scroller",
    );
    const wrap = page.locator(".cm-image-wrap").first();
    await wrap.locator("img").click();
    const bar = page.locator(".cm-image-selected > .cm-image-toolbar");
    await bar.waitFor();

    /** Scrolls so that the frame's top sits `above` px over the scroller's top, then reads the bar. */
    const scrollFrameAbove = async (above: number) => {
      await page.evaluate((above) => {
        const scroller = document.querySelector<HTMLElement>(
          ".qy-editor-scroll[data-active] .cm-scroller",
        )!;
        const frame = document.querySelector(
          ".cm-image-selected > .cm-image-frame",
        )!;
        scroller.scrollTop +=
          frame.getBoundingClientRect().top -
          scroller.getBoundingClientRect().top +
          above;
      }, above);
      await page.waitForTimeout(150);
      return bar.evaluate((el) => ({
        top: el.getBoundingClientRect().top,
        gone: el.classList.contains("qy-float-gone"),
      }));
    };
    const scrollerTop = (await scroller.boundingBox())!.y;
    const pushed = await scrollFrameAbove(150);
    assert.equal(pushed.gone, false);
    assert.ok(
      Math.abs(pushed.top - (scrollerTop + 8)) <= 1.5,
      `bar at ${pushed.top}, scroller top ${scrollerTop}`,
    );
    assert.equal((await scrollFrameAbove(500)).gone, true);
    assert.equal((await scrollFrameAbove(-200)).gone, false);

    // The caret just before the inline image: a line high, standing on the picture's bottom.
    await page.keyboard.press("Control+End");
    await line(page, "Before").locator("text=after").click();
    await page.keyboard.press("End");
    for (let i = 0; i < " after".length + 1; i++)
      await page.keyboard.press("ArrowLeft");
    // The drawn caret glides to its place.
    await page.waitForTimeout(300);
    const caret = await page.evaluate(() => {
      const cursor = document
        .querySelector(".qy-editor-scroll[data-active] .cm-cursor-primary")!
        .getBoundingClientRect();
      const frames = document.querySelectorAll(
        ".qy-editor-scroll[data-active] .cm-image-frame",
      );
      const frame = frames[frames.length - 1]!.getBoundingClientRect();
      const line = frames[frames.length - 1]!.closest(".cm-line")!;
      return {
        height: cursor.height,
        bottom: cursor.bottom,
        left: cursor.left,
        frameBottom: frame.bottom,
        frameLeft: frame.left,
        fontSize: parseFloat(getComputedStyle(line).fontSize),
      };
    });
    assert.ok(
      Math.abs(caret.height - 1.35 * caret.fontSize) <= 1.5,
      JSON.stringify(caret),
    );
    assert.ok(
      Math.abs(caret.bottom - caret.frameBottom) <= 2,
      JSON.stringify(caret),
    );
    assert.ok(
      Math.abs(caret.left - caret.frameLeft) <= 2,
      JSON.stringify(caret),
    );
    await page.close();
  });

  it("renders a hostile alt text and title as one inert picture with literal text", async () => {
    const page = await freshPage();
    await writeFile(path.join(dir, "a.png"), solidPng(4, 4, RED));
    await page.evaluate(() => {
      (window as unknown as { a: () => void }).a = () => {
        document.body.dataset.ran = "yes";
      };
    });
    await openNote(
      page,
      "hostile.md",
      'Line\n\n![x" onerror="a()](a.png "t\\"><img src=x onerror=a()>")\n',
    );
    const images = page.locator(
      ".qy-editor-scroll[data-active] .cm-content img:not(.cm-widgetBuffer)",
    );
    await images.first().waitFor();
    await page.waitForTimeout(300);
    assert.equal(await images.count(), 1);
    assert.deepEqual(
      await images
        .first()
        .evaluate((img) => [
          img.getAttribute("alt"),
          img.getAttribute("title") ?? img.getAttribute("data-tip"),
          img.getAttribute("onerror"),
        ]),
      ['x" onerror="a()', 't"><img src=x onerror=a()>', null],
    );
    assert.equal(
      await page.evaluate(() => document.body.dataset.ran ?? "no"),
      "no",
    );
    await page.close();
  });
});
