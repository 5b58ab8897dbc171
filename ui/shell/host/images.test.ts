import { beforeEach, describe, expect, it, vi } from "vitest";
import { imageTarget } from "./imageTarget";
import { inlineLocalImages, relocateUntitledImages, saveImage } from "./images";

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
    switch (command) {
      case "assets_root":
        return assetsRoot;
      case "write_binary":
        return null;
      case "move_dir_files":
        return moved;
      case "read_binary": {
        const bytes = files.get(String(args.path));
        if (!bytes)
          throw `Failed to read ${String(args.path)}: No such file or directory (os error 2)`;
        return bytes;
      }
      default:
        throw `unknown command ${command}`;
    }
  });
});

function writtenPath(): string {
  const call = host.invoke.mock.calls.find(
    ([command]) => command === "write_binary",
  );
  return String(call?.[1]?.path);
}

describe("saveImage", () => {
  it.each([
    [
      "spaces, parentheses and an upper-case extension",
      new File(["x"], "My Photo (1).PNG", { type: "image/png" }),
      "/docs/notes.md",
      "notes.md",
      /^\/home\/me\/\.local\/share\/quillory\/assets\/Files\/notes\/My-Photo-1--[0-9a-z]{1,6}\.png$/,
    ],
    [
      "no extension: the MIME type decides",
      new File(["x"], "clipboard", { type: "image/jpeg" }),
      "/docs/a.b.md",
      "a.b.md",
      /\/Files\/a\.b\/clipboard-[0-9a-z]{1,6}\.jpg$/,
    ],
    [
      "unknown MIME type and a name of symbols only",
      new File(["x"], "ääö", { type: "application/x-thing" }),
      null,
      "Untitled-2",
      /\/Unsaved\/Untitled-2\/--[0-9a-z]{1,6}\.png$/,
    ],
    [
      "an untitled tab whose title holds forbidden characters",
      new File(["x"], ".png", { type: "image/png" }),
      null,
      'a<b>:"c"|d?*. .',
      /\/Unsaved\/a-b-c-d-\/image-[0-9a-z]{1,6}\.png$/,
    ],
    [
      "a long name",
      new File(["x"], `${"x".repeat(60)}.gif`, { type: "image/gif" }),
      null,
      "...",
      new RegExp(`/Unsaved/Untitled/${"x".repeat(40)}-[0-9a-z]{1,6}\\.gif$`),
    ],
  ])("%s", async (_name, file, docPath, title, stored) => {
    const target = await saveImage(file, docPath, title);
    expect(writtenPath()).toMatch(stored);
    expect(target).toBe(writtenPath());
  });

  it("writes the file's bytes", async () => {
    await saveImage(
      new File([new Uint8Array([137, 80, 0, 255])], "a.png"),
      "/d/n.md",
      "n.md",
    );
    const call = host.invoke.mock.calls.find(
      ([command]) => command === "write_binary",
    );
    expect(call?.[1]?.data).toEqual(new Uint8Array([137, 80, 0, 255]));
  });

  it("wraps a target with white space in angle brackets", async () => {
    assetsRoot = "/home/me/My Assets";
    const target = await saveImage(
      new File(["x"], "a.png"),
      "/d/My Notes.md",
      "My Notes.md",
    );
    expect(target).toMatch(
      /^<\/home\/me\/My Assets\/Files\/My Notes\/a-[0-9a-z]{1,6}\.png>$/,
    );
  });

  it("tags the same image the same way and a different one differently", async () => {
    const names: string[] = [];
    for (const content of ["abc", "abc", "abcd"]) {
      await saveImage(
        new File([content], "a.png", { type: "image/png" }),
        "/d/n.md",
        "n.md",
      );
      names.push(host.invoke.mock.calls.at(-1)?.[1]?.path as string);
    }
    expect(names[0]).toBe(names[1]);
    expect(names[2]).not.toBe(names[0]);
  });
});

describe("relocateUntitledImages", () => {
  it("returns the content unchanged when nothing moved", async () => {
    const content = "![a](/x/Unsaved/Untitled-1/a.png)";
    expect(await relocateUntitledImages(content, "Untitled-1", "/d/n.md")).toBe(
      content,
    );
  });

  it("moves the title's folder to the document's and rewrites every link", async () => {
    assetsRoot = "/assets";
    moved = [
      {
        from: "\\assets\\Unsaved\\Untitled-1\\a.png",
        to: "/assets/Files/trip/a.png",
      },
      {
        from: "/assets/Unsaved/Untitled-1/b.png",
        to: "/assets/Files/trip/b-2.png",
      },
    ];
    const content =
      "![a](/assets/Unsaved/Untitled-1/a.png) ![b](/assets/Unsaved/Untitled-1/b.png)\n" +
      "again ![a](/assets/Unsaved/Untitled-1/a.png)";
    expect(
      await relocateUntitledImages(content, "Untitled-1", "/docs/trip.md"),
    ).toBe(
      "![a](/assets/Files/trip/a.png) ![b](/assets/Files/trip/b-2.png)\n" +
        "again ![a](/assets/Files/trip/a.png)",
    );
    expect(host.invoke).toHaveBeenCalledWith("move_dir_files", {
      from: "/assets/Unsaved/Untitled-1",
      to: "/assets/Files/trip",
    });
  });
});

function decodeDataUri(uri: string): { mime: string; bytes: number[] } {
  const [, mime = "", data = ""] = /^data:([^;]+);base64,(.*)$/.exec(uri) ?? [];
  return { mime, bytes: Array.from(atob(data), (c) => c.charCodeAt(0)) };
}

describe("inlineLocalImages", () => {
  it.each([
    ["![web](https://example.com/a.png)", "/d/n.md"],
    ["![web](HTTP://example.com/a.png)", "/d/n.md"],
    ["![inline](data:image/png;base64,AAAA)", "/d/n.md"],
    ["![blob](blob:quillory://app/1234)", "/d/n.md"],
    ["![rel](img/a.png)", null],
    ["![missing](/d/none.png)", "/d/n.md"],
  ])("leaves %s alone", async (markdown, docPath) => {
    files.set("/d/img/a.png", new Uint8Array([1]));
    expect(await inlineLocalImages(markdown, docPath)).toBe(markdown);
  });

  it("embeds local images, keeping alt text, titles and the text around them", async () => {
    files.set("/docs/img/a.png", new Uint8Array([1, 2, 3]));
    files.set("/pics/My Trip/b.svg", new Uint8Array([60, 115]));
    files.set("/docs/c.weird", new Uint8Array([9]));
    const markdown =
      'Before ![A](img/a.png "The title") mid ![](</pics/My Trip/b.svg>)\n' +
      "![c](./c.weird) ![a again](../docs/img/a.png) end";
    const result = await inlineLocalImages(markdown, "/docs/notes.md");

    const uris = [...result.matchAll(/\((data:[^ )]+)/g)].map((m) =>
      decodeDataUri(m[1] ?? ""),
    );
    expect(uris).toEqual([
      { mime: "image/png", bytes: [1, 2, 3] },
      { mime: "image/svg+xml", bytes: [60, 115] },
      { mime: "image/png", bytes: [9] },
      { mime: "image/png", bytes: [1, 2, 3] },
    ]);
    expect(result.replace(/data:[^ )]+/g, "URI")).toBe(
      'Before ![A](URI "The title") mid ![](URI)\n![c](URI) ![a again](URI) end',
    );
  });

  it("decodes escaped targets", async () => {
    files.set("/d/my pic.jpg", new Uint8Array([7]));
    const result = await inlineLocalImages("![x](my%20pic.jpg)", "/d/n.md");
    expect(result).toMatch(/^!\[x\]\(data:image\/jpeg;base64,Bw==\)$/);
  });

  it("builds the data URI of an image larger than one chunk correctly", async () => {
    const bytes = Uint8Array.from({ length: 100_003 }, (_, i) => (i * 7) % 256);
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
    files.set(expected, new Uint8Array([5]));
    const result = await inlineLocalImages(`![x](${target}) end`, "/d/n.md");
    expect(result).toBe("![x](data:image/png;base64,BQ==) end");
  });
});
