/**
 * Picture files dropped on the window from the file manager while a canvas
 * is active: the window hands their paths over with `CANVAS_FILES_EVENT`
 * and the canvas reads each picture through the host.
 */
import { baseName } from "../shell/host/paths";

export const CANVAS_FILES_EVENT = "qy-canvas-files";

/** The paths dropped and the drop point in the page's pixels. */
export interface DroppedPaths {
  readonly paths: readonly string[];
  readonly x: number;
  readonly y: number;
}

const PICTURE_TYPES: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
  bmp: "image/bmp",
};

/** The picture type a file name's extension names, or null for other files. */
export function pictureTypeOf(path: string): string | null {
  const match = /\.([^./\\]+)$/.exec(baseName(path));
  return match ? (PICTURE_TYPES[match[1]!.toLowerCase()] ?? null) : null;
}

/** Reads the dropped pictures, in order; other files are left out. */
export async function readDroppedPictures(
  paths: readonly string[],
  read: (path: string) => Promise<Uint8Array>,
): Promise<File[]> {
  const files: File[] = [];
  for (const path of paths) {
    const type = pictureTypeOf(path);
    if (!type) continue;
    const bytes = await read(path);
    // Bytes from the host never share memory with another thread.
    files.push(
      new File([bytes as Uint8Array<ArrayBuffer>], baseName(path), { type }),
    );
  }
  return files;
}
