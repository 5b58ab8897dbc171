import { beforeEach, describe, expect, it, vi } from "vitest";
import { imageTarget } from "./imageTarget";
import {
  MAX_INLINED_IMAGE_BYTES,
  inlineLocalImages,
  relocateUntitledImages,
  saveImage,
} from "./images";

const host = vi.hoisted(() => {
  const invoke =
    vi.fn<
      (command: string, args?: Record<string, unknown>) => Promise<unknown>
    >();
  return {
    connection: { mode: "app", label: "main", token: null },
    invoke,
    // A payload argument reaches the host like any other argument.
    invokeWithPayload: (
      command: string,
      args: Record<string, unknown>,
      key: string,
      payload: unknown,
    ) => invoke(command, { ...args, [key]: payload }),
  };
});
vi.mock("./transport", () => host);

let assetsRoot: string;
let moved: { from: string; to: string }[];
let files: Map<string, Uint8Array>;

beforeEach(() => {
  assetsRoot = "/home/me/.local/share/quillory/assets";
  moved = [];
  files = new Map();
  host.invoke.mockReset().mockImplementation(async (command, args = {}) => {
    const path = String(args.path);
    switch (command) {
      case "assets_root":
        return assetsRoot;
      case "path_exists":
        return files.has(path);
      case "write_binary":
        files.set(path, args.data as Uint8Array);
        return null;
      case "move_dir_files":
        return moved;
      case "read_binary": {
        const bytes = files.get(path);
        if (!bytes)
          throw `Failed to read ${path}: No such file or directory (os error 2)`;
        return bytes;
      }
      default:
        throw `unknown command ${command}`;
    }
  });
});

function writtenPaths(): string[] {
  return host.invoke.mock.calls
    .filter(([command]) => command === "write_binary")
    .map(([, args]) => String(args?.path));
}

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const png = (...rest: number[]) => new Uint8Array([...PNG, ...rest]);

describe("saveImage", () => {
  it.each([
    [
      "spaces, parentheses and an upper-case extension",
      new File(["x"], "My Photo (1).PNG", { type: "image/png" }),
      "/docs/notes.md",
      "t1",
      /^\/home\/me\/\.local\/share\/quillory\/assets\/Files\/notes\/My-Photo-1--[0-9a-f]{16}\.png$/,
    ],
    [
      "no extension: the MIME type decides",
      new File(["x"], "clipboard", { type: "image/jpeg" }),
      "/docs/a.b.md",
      "t1",
      /\/Files\/a\.b\/clipboard-[0-9a-f]{16}\.jpg$/,
    ],
    [
      "an extension that is not an image type: the MIME type decides",
      new File(["x"], "shot.html", { type: "image/webp" }),
      null,
      "t9",
      /\/Unsaved\/t9\/shot-[0-9a-f]{16}\.webp$/,
    ],
    [
      "a name that looks like an image but is a script, of an unknown type",
      new File(["x"], "run.sh", { type: "text/x-sh" }),
      null,
      "t9",
      /\/Unsaved\/t9\/run-[0-9a-f]{16}\.png$/,
    ],
    [
      "unknown MIME type and a name of symbols only",
      new File(["x"], "ääö", { type: "application/x-thing" }),
      null,
      "t2",
      /\/Unsaved\/t2\/--[0-9a-f]{16}\.png$/,
    ],
    [
      "a tab key holding forbidden characters",
      new File(["x"], ".png", { type: "image/png" }),
      null,
      'a<b>:"c"|d?*. .',
      /\/Unsaved\/a-b-c-d-\/image-[0-9a-f]{16}\.png$/,
    ],
    [
      "a long name",
      new File(["x"], `${"x".repeat(60)}.gif`, { type: "image/gif" }),
      null,
      "...",
      new RegExp(`/Unsaved/Untitled/${"x".repeat(40)}-[0-9a-f]{16}\\.gif$`),
    ],
  ])("%s", async (_name, file, docPath, tabId, stored) => {
    const target = await saveImage(file, docPath, tabId);
    expect(writtenPaths()).toEqual([expect.stringMatching(stored)]);
    expect(target).toBe(writtenPaths()[0]);
  });

  it("writes the file's bytes", async () => {
    const target = await saveImage(
      new File([png(0, 255)], "a.png"),
      "/d/n.md",
      "t1",
    );
    expect(files.get(target)).toEqual(png(0, 255));
  });

  it("wraps a target with white space in angle brackets", async () => {
    assetsRoot = "/home/me/My Assets";
    const target = await saveImage(
      new File(["x"], "a.png"),
      "/d/My Notes.md",
      "t1",
    );
    expect(target).toMatch(
      /^<\/home\/me\/My Assets\/Files\/My Notes\/a-[0-9a-f]{16}\.png>$/,
    );
  });

  it("gives two clipboard pictures of one name, size and type two files", async () => {
    const first = new File([png(1)], "image.png", { type: "image/png" });
    const second = new File([png(2)], "image.png", { type: "image/png" });
    const a = await saveImage(first, null, "t1");
    const b = await saveImage(second, null, "t1");
    expect(a).not.toBe(b);
    expect(files.get(a)).toEqual(png(1));
    expect(files.get(b)).toEqual(png(2));
  });

  it("stores the same picture once", async () => {
    const a = await saveImage(new File([png(7)], "a.png"), null, "t1");
    const b = await saveImage(new File([png(7)], "a.png"), null, "t1");
    expect(b).toBe(a);
    expect(writtenPaths()).toEqual([a]);
  });

  it("never replaces a file of that name holding other bytes", async () => {
    const a = await saveImage(new File([png(7)], "a.png"), null, "t1");
    files.set(a, png(9)); // another picture that happens to share the name
    const b = await saveImage(new File([png(7)], "a.png"), null, "t1");
    expect(b).toBe(a.replace(/\.png$/, "-2.png"));
    expect(files.get(a)).toEqual(png(9));
    expect(files.get(b)).toEqual(png(7));
  });
});

describe("relocateUntitledImages", () => {
  it("returns the content unchanged, touching nothing, when it uses no untitled image", async () => {
    assetsRoot = "/assets";
    const content =
      "![a](/assets/Unsaved/t2/a.png) ![b](/elsewhere/Unsaved/t1/b.png)";
    expect(await relocateUntitledImages(content, "t1", "/d/n.md")).toBe(
      content,
    );
    expect(host.invoke).not.toHaveBeenCalledWith(
      "move_dir_files",
      expect.anything(),
    );
  });

  it("moves only the images the text uses and rewrites their whole targets", async () => {
    assetsRoot = "/assets";
    moved = [
      {
        from: "/assets/Unsaved/t1/a.png",
        to: "/assets/Files/Meeting notes/a.png",
      },
      {
        from: "\\assets\\Unsaved\\t1\\b (1).png",
        to: "/assets/Files/Meeting notes/b (1)-2.png",
      },
    ];
    const content =
      '![a](/assets/Unsaved/t1/a.png) ![b](</assets/Unsaved/t1/b (1).png> "t")\n' +
      "again ![a](/assets/Unsaved/t1/a.png) and ![x](/assets/Unsaved/t10/a.png)\n" +
      "text /assets/Unsaved/t1/a.png stays";
    expect(
      await relocateUntitledImages(content, "t1", "/docs/Meeting notes.md"),
    ).toBe(
      '![a](</assets/Files/Meeting notes/a.png>) ![b](</assets/Files/Meeting notes/b (1)-2.png> "t")\n' +
        "again ![a](</assets/Files/Meeting notes/a.png>) and ![x](/assets/Unsaved/t10/a.png)\n" +
        "text /assets/Unsaved/t1/a.png stays",
    );
    expect(host.invoke).toHaveBeenCalledWith("move_dir_files", {
      from: "/assets/Unsaved/t1",
      to: "/assets/Files/Meeting notes",
      names: ["a.png", "b (1).png"],
    });
  });
});

function decodeDataUri(uri: string): { mime: string; bytes: number[] } {
  const [, mime = "", data = ""] = /^data:([^;]+);base64,(.*)$/.exec(uri) ?? [];
  return { mime, bytes: Array.from(atob(data), (c) => c.charCodeAt(0)) };
}

const SVG = Array.from('<?xml version="1.0"?>\n<svg xmlns="x"/>', (c) =>
  c.charCodeAt(0),
);
const JPEG = [0xff, 0xd8, 0xff, 0xe0];

describe("inlineLocalImages", () => {
  it.each([
    ["![web](https://example.com/a.png)", "/d/n.md"],
    ["![web](HTTP://example.com/a.png)", "/d/n.md"],
    ["![inline](data:image/png;base64,AAAA)", "/d/n.md"],
    ["![blob](blob:quillory://app/1234)", "/d/n.md"],
    ["![rel](img/a.png)", null],
    ["![missing](/d/none.png)", "/d/n.md"],
    ["![key](../../.ssh/id_rsa)", "/home/me/notes/n.md"],
    ["![secret](../../secret.txt)", "/d/e/n.md"],
    ["![named like a picture](fake.png)", "/d/n.md"],
    ["![share](//server/share/a.png)", "/d/n.md"],
    ["![share](\\\\server\\share\\a.png)", "/d/n.md"],
    ["![share](/\\server/a.png)", "/d/n.md"],
    ["![share](%2F%2Fserver/a.png)", "/d/n.md"],
  ])("leaves %s alone", async (markdown, docPath) => {
    files.set("/d/img/a.png", png());
    files.set("/home/.ssh/id_rsa", new Uint8Array([45, 45, 45]));
    files.set("/secret.txt", new Uint8Array([104, 105]));
    files.set("/d/fake.png", new Uint8Array([60, 104, 116, 109, 108, 62]));
    files.set("//server/share/a.png", png());
    expect(await inlineLocalImages(markdown, docPath)).toBe(markdown);
  });

  it("embeds local images as the type their bytes show, keeping alt text, titles and the text around them", async () => {
    files.set("/docs/img/a.png", png(1, 2, 3));
    files.set("/pics/My Trip/b.svg", new Uint8Array(SVG));
    files.set("/docs/c.jpg", new Uint8Array(JPEG));
    const markdown =
      'Before ![A \\] b](img/a.png "The \\"title\\"") mid ![](</pics/My Trip/b.svg>)\n' +
      "![c](./c.jpg) ![a again](../docs/img/a.png) end";
    const result = await inlineLocalImages(markdown, "/docs/notes.md");

    const uris = [...result.matchAll(/\((data:[^ )]+)/g)].map((m) =>
      decodeDataUri(m[1] ?? ""),
    );
    expect(uris).toEqual([
      { mime: "image/png", bytes: Array.from(png(1, 2, 3)) },
      { mime: "image/svg+xml", bytes: SVG },
      { mime: "image/jpeg", bytes: JPEG },
      { mime: "image/png", bytes: Array.from(png(1, 2, 3)) },
    ]);
    expect(result.replace(/data:[^ )]+/g, "URI")).toBe(
      'Before ![A \\] b](URI "The \\"title\\"") mid ![](URI)\n![c](URI) ![a again](URI) end',
    );
  });

  it("reads each distinct file once, at most four at a time", async () => {
    const names = Array.from({ length: 9 }, (_, i) => `/d/${i}.png`);
    for (const name of names) files.set(name, png());
    let reading = 0;
    let most = 0;
    const read = host.invoke.getMockImplementation()!;
    host.invoke.mockImplementation(async (command, args) => {
      if (command !== "read_binary") return read(command, args);
      most = Math.max(most, ++reading);
      await new Promise((resolve) => setTimeout(resolve, 1));
      reading--;
      return read(command, args);
    });
    const markdown = [...names, ...names].map((n) => `![](${n})`).join(" ");
    const result = await inlineLocalImages(markdown, "/d/n.md");
    expect(result).not.toContain("/d/");
    const reads = host.invoke.mock.calls.filter(([c]) => c === "read_binary");
    expect(reads.map(([, args]) => args?.path).sort()).toEqual(
      [...names].sort(),
    );
    expect(most).toBeLessThanOrEqual(4);
  });

  it("leaves a file over the size cap as a link", async () => {
    const big = new Uint8Array(MAX_INLINED_IMAGE_BYTES + 1);
    big.set(PNG);
    files.set("/d/big.png", big);
    expect(await inlineLocalImages("![big](big.png)", "/d/n.md")).toBe(
      "![big](big.png)",
    );
  });

  it("decodes escaped targets", async () => {
    files.set("/d/my pic.jpg", new Uint8Array(JPEG));
    const result = await inlineLocalImages("![x](my%20pic.jpg)", "/d/n.md");
    expect(result).toMatch(/^!\[x\]\(data:image\/jpeg;base64,\/9j\/4A==\)$/);
  });

  it("builds the data URI of an image larger than one chunk correctly", async () => {
    const bytes = Uint8Array.from({ length: 100_003 }, (_, i) => (i * 7) % 256);
    bytes.set(Array.from("RIFF\0\0\0\0WEBP", (c) => c.charCodeAt(0)));
    files.set("/d/big.webp", bytes);
    const result = await inlineLocalImages("![big](/d/big.webp)", "/d/n.md");
    const uri = /\((data:[^)]+)\)/.exec(result)?.[1] ?? "";
    const decoded = decodeDataUri(uri);
    expect(decoded.mime).toBe("image/webp");
    expect(decoded.bytes).toEqual(Array.from(bytes));
  });
});

describe("image targets", () => {
  it.each([
    ["/p/a.png", "/p/a.png"],
    ["/p/x&copy;y.png", "/p/x\\&copy;y.png"],
    ["/p/R&D &#38; &x.png", "</p/R&D \\&#38; &x.png>"],
    ["/p/back\\slash.png", "/p/back\\\\slash.png"],
    ["/p/my pic (1).png", "</p/my pic (1).png>"],
    ["/p/a<b>.png", "</p/a\\<b\\>.png>"],
    ["C:\\Users\\me\\a.png", "C:/Users/me/a.png"],
  ])("reads %j back from %j", async (path, target) => {
    expect(imageTarget(path)).toBe(target);
    const expected = path.startsWith("C:") ? path.replace(/\\/g, "/") : path;
    files.set(expected, png(5));
    const result = await inlineLocalImages(`![x](${target}) end`, "/d/n.md");
    expect(result).toBe(
      `![x](data:image/png;base64,${btoa(String.fromCharCode(...png(5)))}) end`,
    );
  });
});
