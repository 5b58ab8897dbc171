/**
 * Images of Markdown documents. Pasted and dropped images are kept in the
 * host's assets folder, one subfolder per document: `Files/<file stem>` for a
 * saved document, `Unsaved/<tab id>` for an untitled one (the id, not the
 * title: titles such as "Untitled-1" are reused by other tabs and windows).
 */
import { imageTarget } from "./imageTarget";
import { baseName, joinPath, parentDir } from "./paths";
import { invoke, invokeWithPayload } from "./transport";

const UNSAFE_NAME_RUN = /[<>:"/\\|?*\u0000-\u001f]+/g;

/** A folder name that every file system accepts; never empty. */
function cleanFolderName(name: string): string {
  const cleaned = name.replace(UNSAFE_NAME_RUN, "-").replace(/[. ]+$/, "");
  return cleaned === "" ? "Untitled" : cleaned;
}

function withoutLastExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The folder holding the images of the document at `docPath`, or of the untitled tab `tabId`. */
function imageFolder(
  root: string,
  docPath: string | null | undefined,
  tabId: string,
): string {
  if (docPath) {
    return joinPath(
      root,
      "Files",
      cleanFolderName(withoutLastExtension(baseName(docPath))),
    );
  }
  return joinPath(root, "Unsaved", cleanFolderName(tabId));
}

const EXTENSION_OF_MIME: Readonly<Record<string, string>> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
  "image/bmp": "bmp",
  "image/avif": "avif",
};

/** The extensions of the "Images" file filter. */
const IMAGE_EXTENSIONS = new Set([
  "png",
  "jpg",
  "jpeg",
  "gif",
  "webp",
  "bmp",
  "svg",
  "avif",
]);

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot >= 0 ? name.slice(dot + 1).toLowerCase() : "";
}

/** The content tag: the start of the bytes' SHA-256, so different pictures never share a name. */
async function contentTag(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(
    await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>),
  );
  return Array.from(digest.subarray(0, 8), (b) =>
    b.toString(16).padStart(2, "0"),
  ).join("");
}

/** The stored name of a pasted image, without a number: a safe base, the content tag, the extension. */
function storedImageName(file: File, tag: string, copy: number): string {
  const named = extensionOf(file.name);
  const extension = IMAGE_EXTENSIONS.has(named)
    ? named
    : (EXTENSION_OF_MIME[file.type] ?? "png");
  const dot = file.name.lastIndexOf(".");
  const stem = (dot >= 0 ? file.name.slice(0, dot) : file.name) || "image";
  const base = stem.replace(/[^A-Za-z0-9_-]+/g, "-").slice(0, 40) || "image";
  return `${base}-${tag}${copy > 1 ? `-${copy}` : ""}.${extension}`;
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * Stores a pasted or dropped image beside the document's other images and
 * returns the Markdown link target for it. The same picture pasted twice
 * lands in one file; a file holding other bytes is never replaced.
 */
export async function saveImage(
  file: File,
  docPath: string | null | undefined,
  tabId: string,
): Promise<string> {
  const root = await invoke<string>("assets_root");
  const folder = imageFolder(root, docPath, tabId);
  const bytes = new Uint8Array(await file.arrayBuffer());
  const tag = await contentTag(bytes);
  for (let copy = 1; ; copy++) {
    const path = joinPath(folder, storedImageName(file, tag, copy));
    if (await invoke<boolean>("path_exists", { path })) {
      const existing = await invoke<Uint8Array>("read_binary", { path });
      if (sameBytes(existing, bytes)) return imageTarget(path);
      continue;
    }
    await invokeWithPayload<null>("write_binary", { path }, "data", bytes);
    return imageTarget(path);
  }
}

// `![alt](target "title")` with the target either in angle brackets or a run
// without white space and ")"; backslash escapes included.
const MARKDOWN_IMAGE =
  /(!\[(?:\\.|[^\\\]])*\]\(\s*)(<(?:\\.|[^\\<>\n])*>|(?:\\[!-/:-@[-`{-~]|[^\s)])+)((?:\s+"(?:\\.|[^"\\])*")?\s*\))/g;
const ESCAPED = /\\([!-/:-@[-`{-~])/g;
const REMOTE_TARGET = /^(?:https?|data|blob|asset):/i;
const ABSOLUTE_PATH = /^(?:[A-Za-z]:[\\/]|[\\/])/;
// Two separators in any mix start a network share: never touched.
const SHARE_PATH = /^[\\/]{2}/;

interface ImageMatch {
  readonly index: number;
  readonly length: number;
  readonly opening: string;
  readonly target: string;
  readonly closing: string;
}

function imagesOf(markdown: string): ImageMatch[] {
  return [...markdown.matchAll(MARKDOWN_IMAGE)].map((m) => ({
    index: m.index,
    length: m[0].length,
    opening: m[1] ?? "",
    target: m[2] ?? "",
    closing: m[3] ?? "",
  }));
}

/** The text with the targets of some images replaced; `replace` returns null to keep one. */
function replaceTargets(
  markdown: string,
  images: readonly ImageMatch[],
  replace: (image: ImageMatch, index: number) => string | null,
): string {
  let result = "";
  let copied = 0;
  for (const [index, image] of images.entries()) {
    const target = replace(image, index);
    if (target === null) continue;
    result +=
      markdown.slice(copied, image.index) +
      image.opening +
      target +
      image.closing;
    copied = image.index + image.length;
  }
  return copied === 0 ? markdown : result + markdown.slice(copied);
}

/** A target as the path it names: brackets removed, escapes undone. */
function unescapedTarget(target: string): string {
  return (target.startsWith("<") ? target.slice(1, -1) : target).replace(
    ESCAPED,
    "$1",
  );
}

function uriDecoded(text: string): string | null {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

interface MovedFile {
  readonly from: string;
  readonly to: string;
}

const forwardSlashes = (path: string) => path.replace(/\\/g, "/");

/**
 * On an untitled document's first save, moves the images its text uses into
 * the saved document's folder and points those links at their new places.
 */
export async function relocateUntitledImages(
  content: string,
  tabId: string,
  newPath: string,
): Promise<string> {
  const root = await invoke<string>("assets_root");
  const from = imageFolder(root, null, tabId);
  const prefix = `${forwardSlashes(from)}/`;
  const images = imagesOf(content);
  const nameOf = (image: ImageMatch): string | null => {
    const written = forwardSlashes(unescapedTarget(image.target));
    for (const path of [written, uriDecoded(written)]) {
      if (path === null || !path.startsWith(prefix)) continue;
      const name = path.slice(prefix.length);
      if (name !== "" && !name.includes("/")) return name;
    }
    return null;
  };
  const names = [
    ...new Set(images.map(nameOf).filter((n): n is string => n !== null)),
  ];
  if (names.length === 0) return content;
  const moved = await invoke<MovedFile[]>("move_dir_files", {
    from,
    to: imageFolder(root, newPath, tabId),
    names,
  });
  const targetOf = new Map(
    moved.map(({ from: was, to }) => [
      baseName(forwardSlashes(was)),
      imageTarget(to),
    ]),
  );
  return replaceTargets(content, images, (image) => {
    const name = nameOf(image);
    return name === null ? null : (targetOf.get(name) ?? null);
  });
}

const BASE64_CHUNK = 32768;
/** Larger files stay links: a data URI that size would choke the exported file. */
export const MAX_INLINED_IMAGE_BYTES = 25 * 1024 * 1024;
const PARALLEL_READS = 4;

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  // Chunked, because spreading a large array into one call overflows the stack.
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + BASE64_CHUNK));
  }
  return btoa(binary);
}

const startsWith = (bytes: Uint8Array, at: number, text: string) =>
  Array.from(text).every((c, i) => bytes[at + i] === c.charCodeAt(0));

/** The MIME type read off the file's first bytes, or null when they are not an image. */
function sniffedImageType(bytes: Uint8Array): string | null {
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (startsWith(bytes, 0, "\xff\xd8\xff")) return "image/jpeg";
  if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a"))
    return "image/gif";
  if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
    return "image/webp";
  if (startsWith(bytes, 0, "BM") && bytes.length > 26) return "image/bmp";
  if (startsWith(bytes, 4, "ftypavif") || startsWith(bytes, 4, "ftypavis"))
    return "image/avif";
  const head = new TextDecoder()
    .decode(bytes.subarray(0, 1024))
    .replace(/^\ufeff/, "")
    .trimStart();
  if (head.startsWith("<") && /<svg[\s>]/i.test(head)) return "image/svg+xml";
  return null;
}

/** The local file an image target names, or null when it is not one to embed. */
function localImagePath(
  target: string,
  docPath: string | null | undefined,
): string | null {
  const bare = unescapedTarget(target);
  if (REMOTE_TARGET.test(bare) || SHARE_PATH.test(bare)) return null;
  const decoded = uriDecoded(bare);
  if (decoded === null || SHARE_PATH.test(decoded)) return null;
  if (!IMAGE_EXTENSIONS.has(extensionOf(baseName(decoded)))) return null;
  if (ABSOLUTE_PATH.test(decoded)) return decoded;
  return docPath ? joinPath(parentDir(docPath), decoded) : null;
}

/** The data URI of the image file at `path`, or null when it is not an image that can be read. */
async function dataUriOf(path: string): Promise<string | null> {
  try {
    const bytes = await invoke<Uint8Array>("read_binary", { path });
    if (bytes.length > MAX_INLINED_IMAGE_BYTES) return null;
    const type = sniffedImageType(bytes);
    return type && `data:${type};base64,${toBase64(bytes)}`;
  } catch {
    return null;
  }
}

/** Runs `work` over `items`, at most `limit` at a time, keeping the order of the results. */
async function mapLimited<T, R>(
  items: readonly T[],
  limit: number,
  work: (item: T) => Promise<R>,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await work(items[i] as T);
    }
  };
  await Promise.all(
    Array.from({ length: Math.min(limit, items.length) }, worker),
  );
  return results;
}

/**
 * The Markdown with every local image embedded as a data URI, for exports
 * that must stand alone. Only image files are embedded (by extension and by
 * their first bytes); any other target, or an unreadable image, stays a link.
 */
export async function inlineLocalImages(
  markdown: string,
  docPath: string | null | undefined,
): Promise<string> {
  const images = imagesOf(markdown);
  const paths = images.map((image) => localImagePath(image.target, docPath));
  const distinct = [...new Set(paths.filter((p): p is string => p !== null))];
  const uris = await mapLimited(distinct, PARALLEL_READS, dataUriOf);
  const uriOf = new Map(distinct.map((path, i) => [path, uris[i] ?? null]));
  return replaceTargets(markdown, images, (_image, index) => {
    const path = paths[index];
    return path ? (uriOf.get(path) ?? null) : null;
  });
}
