import { beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({ writeBinary: vi.fn(), built: 0 }));

vi.mock("../../shell/host/bridge", () => ({
  writeBinary: host.writeBinary,
  writeText: vi.fn(),
  appConfigDir: vi.fn(async () => "/config"),
  ensureDir: vi.fn(),
  pathExists: vi.fn(async () => false),
  readBinary: vi.fn(async () => {
    throw new Error("No such file");
  }),
}));
// The canvas view's adaptation rule only; the view itself is not loaded here.
vi.mock("../../canvas/CanvasView", () => ({ inkAdaptation: () => null }));
vi.mock("../worker/pdfWorkerClient", () => ({
  buildInWorker: vi.fn(async () => new Uint8Array(host.built)),
}));

import { writeToOwnPath } from "../../shell/saving/writers";
import { MAX_FILE_BYTES, MissingPdfSource } from "../format";

const settings = { theme: "classic" as const };
const canvas = (extra: object = {}) => ({
  format: "canvas" as const,
  content: "",
  path: "/docs/sketch.pdf",
  title: "sketch.pdf",
  canvas: { bg: "letter" as const, pages: 1 },
  ...extra,
});

describe("writing a canvas over its file", () => {
  beforeEach(() => host.writeBinary.mockReset());

  it("writes a PDF of up to 64 MiB as one body", async () => {
    host.built = MAX_FILE_BYTES;
    await writeToOwnPath(canvas(), "/docs/sketch.pdf", settings);
    expect(host.writeBinary).toHaveBeenCalledTimes(1);
    expect(host.writeBinary.mock.calls[0]![1].byteLength).toBe(MAX_FILE_BYTES);
  });

  it("refuses a PDF the program could not open again and leaves the file alone", async () => {
    host.built = MAX_FILE_BYTES + 1;
    await expect(
      writeToOwnPath(canvas(), "/docs/sketch.pdf", settings),
    ).rejects.toThrow(
      /64 MB Quillory can open again, so it was not saved and the file on disk is unchanged/,
    );
    expect(host.writeBinary).not.toHaveBeenCalled();
  });

  it("refuses a PDF canvas whose source is nowhere, before writing anything", async () => {
    const pdf = {
      id: "c".repeat(32),
      pages: 1,
      sizes: [{ w: 816, h: 1056 }],
      locked: false,
    };
    await expect(
      writeToOwnPath(
        canvas({ canvas: { bg: "pdf", pages: 1, pdf } }),
        "/docs/sketch.pdf",
        settings,
      ),
    ).rejects.toBeInstanceOf(MissingPdfSource);
    expect(host.writeBinary).not.toHaveBeenCalled();
  });
});
