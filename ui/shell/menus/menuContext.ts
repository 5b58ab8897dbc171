/** The menus' context: the store fields they depend on, and what the active editor shows. */
import { useShallow } from "zustand/react/shallow";
import { activeEditor } from "../../editor/activeEditor";
import { isPlainParagraphLine } from "../../editor/formatState";
import { codeWrapOn } from "../../editor/codeWrap";
import { useDocumentStore, type DocumentStore } from "../store";
import { hasSelection } from "./menuActions";
import type { MenuContext } from "./menuTrees";

type StoreFields = Omit<MenuContext, "hasSel" | "bodyLine" | "codeWrap">;

function storeFields(state: DocumentStore): StoreFields {
  const tab = state.tabs.find((candidate) => candidate.id === state.activeId);
  return {
    tabId: tab?.id ?? null,
    format: tab?.format ?? null,
    lang: tab?.lang,
    sourceMode: tab?.sourceMode ?? false,
    recentFiles: state.settings.recentFiles,
    ui: state.ui,
  };
}

/** The editor's part, read when a menu opens or a key is matched. */
function editorFields(
  fields: StoreFields,
): Pick<MenuContext, "hasSel" | "bodyLine" | "codeWrap"> {
  const view = fields.tabId === null ? null : activeEditor();
  return {
    hasSel: view !== null && hasSelection(),
    bodyLine: view !== null && isPlainParagraphLine(view.state),
    codeWrap: codeWrapOn(),
  };
}

export function withEditorFields(fields: StoreFields): MenuContext {
  return { ...fields, ...editorFields(fields) };
}

/** The context now, for the key matcher. */
export function currentMenuContext(): MenuContext {
  return withEditorFields(storeFields(useDocumentStore.getState()));
}

/** The store fields, re-rendering only when one of them changes (never on typing). */
export function useMenuStoreFields(): StoreFields {
  return useDocumentStore(useShallow(storeFields));
}
