/**
 * Following a document link: open the document it resolves to, or offer to
 * create it beside the note when it does not exist yet.
 */
import { askConfirm, showError, showMessage } from "../../controls/messages";
import {
  baseFolder,
  resolveTarget,
} from "../../editor/wikilinks/resolveTarget";
import {
  candidatePaths,
  folderOf,
  hasDocExtension,
  insideFolder,
  isAbsolutePath,
  slashes,
} from "../../editor/wikilinks/wikilinkPaths";
import {
  recordExists,
  reloadWorkspace,
} from "../../editor/wikilinks/workspace";
import { ensureDir, pathExists, writeText } from "../host/bridge";

const TITLE = "Wikilinks";

/** Characters no file name may hold, and names Windows refuses to end with. */
const BAD_SEGMENT = /[<>:"|?*\u0000-\u001f]|[. ]$/;
const DRIVE_PREFIX = /^[A-Za-z]:(?=\/)/;

/** Whether a link target can become a file name. */
export function validPageTarget(target: string): boolean {
  const path = slashes(target.trim());
  if (path === "") return false;
  return (
    path
      .replace(DRIVE_PREFIX, "")
      .split("/")
      // "." and ".." name folders; where they lead is checked separately.
      .every(
        (segment) =>
          segment === "." || segment === ".." || !BAD_SEGMENT.test(segment),
      )
  );
}

export type CreatePlan =
  | { readonly kind: "refuse"; readonly message: string }
  | { readonly kind: "create"; readonly path: string };

/** Where a missing target would be created from a note in `base`, or why it is not. */
export function creationPlan(target: string, base: string | null): CreatePlan {
  if (base === null)
    return {
      kind: "refuse",
      message: `Save this note first. Quillory creates "${target}.md" in the same folder as the note.`,
    };
  if (!validPageTarget(target))
    return {
      kind: "refuse",
      message: "Use a page name without invalid file name characters.",
    };
  const candidates = candidatePaths(target, base);
  const path = hasDocExtension(target.trim())
    ? candidates[0]
    : candidates.find((candidate) => candidate.endsWith(".md"));
  if (path === undefined)
    return { kind: "refuse", message: "That link target cannot be created." };
  if (!isAbsolutePath(target.trim()) && !insideFolder(path, base))
    return {
      kind: "refuse",
      message: `That link points outside this folder (${path}), so it was not created.`,
    };
  return { kind: "create", path };
}

async function existing(
  target: string,
  base: string | null,
): Promise<string | null> {
  const { path } = resolveTarget(target, base);
  return path !== null && (await pathExists(path)) ? path : null;
}

export async function openWikilink(
  target: string,
  docPath: string | null,
  openPath: (path: string) => Promise<void>,
): Promise<void> {
  try {
    const base = baseFolder(docPath === null ? null : folderOf(docPath));
    let found = await existing(target, base);
    if (found === null) {
      await reloadWorkspace();
      found = await existing(target, base);
    }
    if (found !== null) return await openPath(found);
    const plan = creationPlan(target, base);
    if (plan.kind === "refuse") return await showMessage(TITLE, plan.message);
    const create = await askConfirm({
      title: "Page not found",
      message: `Create ${plan.path}?`,
      okLabel: "Create",
      cancelLabel: "Cancel",
    });
    if (!create) return;
    if (!(await pathExists(plan.path))) {
      await ensureDir(folderOf(plan.path));
      await writeText(plan.path, "");
    }
    recordExists(plan.path, true);
    await reloadWorkspace();
    await openPath(plan.path);
  } catch (error) {
    await showError("Could not open page", error);
  }
}
