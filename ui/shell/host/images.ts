/**
 * Images of Markdown documents. Pasted and dropped images are kept in the
 * host's assets folder, one subfolder per document: `Files/<file stem>` for a
 * saved document, `Unsaved/<tab title>` for an untitled one.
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

/** The folder holding the images of the document at `docPath`, or of the untitled tab `title`. */
function imageFolder(
  root: string,
  docPath: string | null | undefined,
  title: string,
): string {
  if (docPath) {
    return joinPath(
      root,
      "Files",
      cleanFolderName(withoutLastExtension(baseName(docPath))),
    );
  }
  return joinPath(root, "Unsaved", cleanFolderName(title));
}

const EXTENSION_OF_MIME: Readonly<Record<string, string>> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
  "image/bmp": "bmp",
};

const MIME_OF_EXTENSION: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
  bmp: "image/bmp",
  avif: "image/avif",
};

/** Java's string hash: stable across runs, so the same paste gets the same name. */
function stringHash(text: string): number {
  let hash = 0;
  for (let i = 0; i < text.length; i++) {
    hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  }
  return hash;
}

/** The stored name of a pasted image: a safe base, a short content tag, the extension. */
function storedImageName(file: File): string {
  const dot = file.name.lastIndexOf(".");
  const extension =
    (dot >= 0 ? file.name.slice(dot + 1).toLowerCase() : "") ||
    EXTENSION_OF_MIME[file.type] ||
    "png";
  const stem = (dot >= 0 ? file.name.slice(0, dot) : file.name) || "image";
  const base = stem.replace(/[^A-Za-z0-9_-]+/g, "-").slice(0, 40) || "image";
  const tag = Math.abs(stringHash(`${file.name}${file.size}${file.type}`))
    .toString(36)
    .slice(0, 6);
  return `${base}-${tag}.${extension}`;
}

/**
 * Stores a pasted or dropped image beside the document's other images and
 * returns the Markdown link target for it.
 */
export async function saveImage(
  file: File,
  docPath: string | null | undefined,
  title: string,
): Promise<string> {
  const root = await invoke<string>("assets_root");
  const path = joinPath(
    imageFolder(root, docPath, title),
    storedImageName(file),
  );
  const bytes = new Uint8Array(await file.arrayBuffer());
  await invokeWithPayload<null>("write_binary", { path }, "data", bytes);
  return imageTarget(path);
}

interface MovedFile {
  readonly from: string;
  readonly to: string;
}

/**
 * On an untitled document's first save, moves its images into the saved
 * document's folder and points the content's links at their new places.
 */
export async function relocateUntitledImages(
  content: string,
  title: string,
  newPath: string,
): Promise<string> {
  const root = await invoke<string>("assets_root");
  const moved = await invoke<MovedFile[]>("move_dir_files", {
    from: imageFolder(root, null, title),
    to: imageFolder(root, newPath, title),
  });
  return moved.reduce(
    (text, { from, to }) =>
      text.split(from.replace(/\\/g, "/")).join(to.replace(/\\/g, "/")),
    content,
  );
}

// `![alt](target "title")` with the target either in angle brackets or a run
// without white space and ")"; backslash escapes included.
const MARKDOWN_IMAGE =
  /(!\[[^\]]*\]\(\s*)(<(?:\\.|[^\\<>\n])*>|(?:\\[!-/:-@[-`{-~]|[^\s)])+)((?:\s+"[^"]*")?\s*\))/g;
const ESCAPED = /\\([!-/:-@[-`{-~])/g;
const REMOTE_TARGET = /^(?:https?|data|blob):/i;
const ABSOLUTE_PATH = /^(?:[A-Za-z]:[\\/]|[\\/])/;
const BASE64_CHUNK = 32768;

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  // Chunked, because spreading a large array into one call overflows the stack.
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + BASE64_CHUNK));
  }
  return btoa(binary);
}

function mimeOfPath(path: string): string {
  const dot = path.lastIndexOf(".");
  return MIME_OF_EXTENSION[path.slice(dot + 1).toLowerCase()] ?? "image/png";
}

/** The data URI for an image target, or null to leave the image as it is. */
async function embeddedTarget(
  target: string,
  docPath: string | null | undefined,
): Promise<string | null> {
  const bare = (target.startsWith("<") ? target.slice(1, -1) : target).replace(
    ESCAPED,
    "$1",
  );
  if (REMOTE_TARGET.test(bare)) return null;
  try {
    const decoded = decodeURIComponent(bare);
    let path = decoded;
    if (!ABSOLUTE_PATH.test(decoded)) {
      if (!docPath) return null;
      path = joinPath(parentDir(docPath), decoded);
    }
    const bytes = await invoke<Uint8Array>("read_binary", { path });
    return `data:${mimeOfPath(path)};base64,${toBase64(bytes)}`;
  } catch {
    return null;
  }
}

/**
 * The Markdown with every local image embedded as a data URI, for exports
 * that must stand alone. An image that cannot be read stays a link.
 */
export async function inlineLocalImages(
  markdown: string,
  docPath: string | null | undefined,
): Promise<string> {
  const matches = [...markdown.matchAll(MARKDOWN_IMAGE)];
  const targets = await Promise.all(
    matches.map((match) => embeddedTarget(match[2] ?? "", docPath)),
  );
  let result = "";
  let copied = 0;
  matches.forEach((match, i) => {
    const target = targets[i];
    if (!target) return;
    const [whole, opening = "", , closing = ""] = match;
    result += markdown.slice(copied, match.index) + opening + target + closing;
    copied = match.index + whole.length;
  });
  return result + markdown.slice(copied);
}
