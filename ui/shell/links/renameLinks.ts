/**
 * After a document is renamed or moved, links in other documents that led to
 * its old path are offered for rewriting, in closed files too. Nothing is
 * written unless each file still holds the text that was examined.
 */
import { askConfirm, showError, showMessage } from "../../controls/messages";
import {
  fileNameOf,
  hasDocExtension,
  samePath,
} from "../../editor/wikilinks/wikilinkPaths";
import {
  forgetExistence,
  pageMatchIn,
  reloadWorkspace,
  workspace,
} from "../../editor/wikilinks/workspace";
import { readText, writeText } from "../host/bridge";
import { useDocumentStore } from "../store";
import { linksOf, pointsTo, type PageMatch } from "./backlinks";
import { indexSourcesOf } from "./linkIndex";

/** Characters a link cannot hold in its target. */
const UNLINKABLE = /[\]|\r\n]/;

/**
 * `text` (the document at `source`) with every link to `oldPath` pointing to
 * the file named `newName` instead, keeping each link's folder part and label.
 */
export function rewriteLinks(
  text: string,
  source: string,
  oldPath: string,
  newName: string,
  match: PageMatch,
): string {
  let out = text;
  const links = linksOf(source, text);
  for (let i = links.length - 1; i >= 0; i -= 1) {
    const link = links[i]!;
    if (!pointsTo(link, source, oldPath, match)) continue;
    const target = link.target.replace(/\\/g, "/");
    const folder = target.slice(0, target.lastIndexOf("/") + 1);
    const name =
      hasDocExtension(target) || !/\.md$/i.test(newName)
        ? newName
        : newName.slice(0, -3);
    const label = link.hasLabel ? `|${link.label}` : "";
    out = `${out.slice(0, link.from)}[[${folder}${name}${label}]]${out.slice(link.to)}`;
  }
  return out;
}

interface Examined {
  readonly path: string;
  readonly text: string;
  readonly updated: string;
}

function openTab(path: string) {
  return useDocumentStore
    .getState()
    .tabs.find((tab) => tab.path !== null && samePath(tab.path, path));
}

async function sourcesToExamine(oldPath: string) {
  const { files } = workspace();
  const sources = files.map((file) => ({
    path: file.path,
    text: openTab(file.path)?.content ?? file.content,
  }));
  for (const entry of indexSourcesOf(oldPath)) {
    if (sources.some((source) => samePath(source.path, entry.path))) continue;
    const open = openTab(entry.path);
    try {
      sources.push({
        path: entry.path,
        text: open ? open.content : await readText(entry.path),
      });
    } catch {
      // An unreadable source is left as it is.
    }
  }
  return sources;
}

async function apply(file: Examined) {
  const store = useDocumentStore.getState();
  const changed = new Error(
    `${fileNameOf(file.path)} changed while confirming. Update its link manually.`,
  );
  const tab = openTab(file.path);
  if (tab) {
    if (tab.content !== file.text) throw changed;
    store.updateContent(tab.id, file.updated);
    return;
  }
  if ((await readText(file.path)) !== file.text) throw changed;
  await writeText(file.path, file.updated);
}

export async function updateLinksAfterRename(
  oldPath: string,
  newPath: string,
): Promise<void> {
  forgetExistence(oldPath);
  forgetExistence(newPath);
  if (workspace().folder === null) return;
  await reloadWorkspace();
  const { files, folder } = workspace();
  const match = pageMatchIn(
    [
      ...files.filter((file) => !samePath(file.path, newPath)),
      { path: oldPath, name: fileNameOf(oldPath) },
    ],
    folder,
  );
  const newName = fileNameOf(newPath);
  const changed: Examined[] = [];
  for (const source of await sourcesToExamine(oldPath)) {
    if (samePath(source.path, newPath)) continue;
    const updated = rewriteLinks(
      source.text,
      source.path,
      oldPath,
      newName,
      match,
    );
    if (updated !== source.text) changed.push({ ...source, updated });
  }
  if (changed.length === 0) return;
  const oldName = fileNameOf(oldPath);
  const count = `${changed.length} file${changed.length === 1 ? "" : "s"}`;
  if (UNLINKABLE.test(newName)) {
    await showMessage(
      "Update wikilinks",
      `Links to ${oldName} in ${count} were not updated: the new name holds "]", "|" or a line break, which a link cannot contain.`,
    );
    return;
  }
  const update = await askConfirm({
    title: "Update wikilinks",
    message: `Update links to ${oldName} in ${count}?`,
    okLabel: "Update links",
    cancelLabel: "Keep links",
  });
  if (!update) return;
  try {
    for (const file of changed) await apply(file);
  } catch (error) {
    await showError("Some links could not be updated", error);
  } finally {
    useDocumentStore.getState().bumpEditor();
    await reloadWorkspace();
  }
}
