/**
 * Presses on the live preview: a task box toggles its box in the text, a link
 * follows its target. The webview itself never navigates; only allowed
 * targets reach the host's opener.
 */
import { ensureSyntaxTree } from "@codemirror/language";
import type { EditorState, Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { outlineHeadings } from "./documentOutline";
import { headingSlug, linkAction } from "./linkTargets";

export interface LinkOpeners {
  /** The path of the note being edited, null while unsaved. */
  docPath(): string | null;
  openDocument(path: string): void;
  openUrl(url: string): Promise<unknown>;
}

const TASK_BOX = /^(\s*(?:[-*+]|\d+[.)])\s+\[)([ xX])\]/;

function toggleTask(view: EditorView, pos: number): boolean {
  const line = view.state.doc.lineAt(pos);
  const match = TASK_BOX.exec(line.text.slice(pos - line.from));
  if (!match?.[1]) return false;
  const at = pos + match[1].length;
  view.dispatch({
    changes: { from: at, to: at + 1, insert: match[2] === " " ? "x" : " " },
    userEvent: "input.toggle",
  });
  return true;
}

function headingStart(state: EditorState, slug: string): number | null {
  const tree = ensureSyntaxTree(state, state.doc.length, 200);
  if (!tree) return null;
  const heading = outlineHeadings(state.doc, tree).find(
    (candidate) => headingSlug(candidate.text) === slug,
  );
  return heading ? heading.from : null;
}

function follow(view: EditorView, target: string, openers: LinkOpeners) {
  const action = linkAction(target, openers.docPath());
  if (!action) return;
  if (action.kind === "heading") {
    const at = headingStart(view.state, action.slug);
    if (at === null) return;
    view.dispatch({
      selection: { anchor: at },
      effects: EditorView.scrollIntoView(at, { y: "start" }),
      userEvent: "select",
    });
  } else if (action.kind === "document") openers.openDocument(action.path);
  else
    openers
      .openUrl(action.url)
      .catch((error) => console.error("openUrl failed", error));
}

export function previewClicks(openers: LinkOpeners): Extension {
  return EditorView.domEventHandlers({
    mousedown(event, view) {
      if (event.button !== 0 || !(event.target instanceof Element))
        return false;
      const box = event.target.closest(".cm-task-box");
      if (box) {
        event.preventDefault();
        return toggleTask(view, view.posAtDOM(box));
      }
      const link = event.target.closest<HTMLElement>("[data-href]");
      if (!link) return false;
      const modifier = event.ctrlKey || event.metaKey;
      if (!link.classList.contains("cm-link") && !modifier) return false;
      event.preventDefault();
      follow(view, link.dataset.href ?? "", openers);
      return true;
    },
    click(event) {
      // Anchors rendered inside the note never navigate the webview.
      if (event.target instanceof Element && event.target.closest("a[href]"))
        event.preventDefault();
      return false;
    },
  });
}
