/**
 * Document links drawn as links: every `[[target|label]]` in the viewport
 * that no selection range touches becomes an anchor showing its label, dim
 * and dashed when the target does not resolve. Ctrl+click (or a plain click
 * on a missing link, or Enter on a focused one) opens the target.
 */
import { syntaxTree } from "@codemirror/language";
import type { Extension, Range } from "@codemirror/state";
import { StateEffect } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import type { SyntaxNode } from "@lezer/common";
import { findActive, findQueryChanged } from "../find/findState";
import { baseFolder, resolveTarget } from "./resolveTarget";
import { wikilinkHost } from "./wikilinkHost";
import { folderOf } from "./wikilinkPaths";
import { isIndentedCode, lineWikilinks } from "./wikilinkSyntax";
import { subscribeWorkspace, workspace } from "./workspace";

const CODE_BLOCKS = new Set(["FencedCode", "CodeBlock"]);

export function linkTitle(target: string, missing: boolean): string {
  return missing ? `Create ${target}` : `Open ${target} (Ctrl+click)`;
}

class WikilinkWidget extends WidgetType {
  constructor(
    readonly target: string,
    readonly label: string,
    readonly missing: boolean,
  ) {
    super();
  }

  override eq(other: WikilinkWidget): boolean {
    return (
      other.target === this.target &&
      other.label === this.label &&
      other.missing === this.missing
    );
  }

  toDOM(): HTMLElement {
    const link = document.createElement("a");
    link.className = this.missing ? "qy-wikilink is-missing" : "qy-wikilink";
    // Label and target are text, whatever markup they hold.
    link.textContent = this.label;
    link.href = "#";
    link.dataset.wikiTarget = this.target;
    link.spellcheck = false;
    const title = linkTitle(this.target, this.missing);
    link.title = title;
    link.setAttribute("aria-label", title);
    return link;
  }

  override ignoreEvent(): boolean {
    return false;
  }
}

const refreshLinks = StateEffect.define<null>();

/** At most this many resolutions are remembered. */
const RESOLVED_LIMIT = 5000;

/**
 * Whether targets resolve, remembered until what exists changes (the
 * workspace version moves): links are drawn again on every key press, and
 * resolving each one anew was most of that work.
 */
let resolved = { version: -1, missing: new Map<string, boolean>() };

function isMissing(target: string, base: string | null): boolean {
  const { version } = workspace();
  if (resolved.version !== version || resolved.missing.size > RESOLVED_LIMIT)
    resolved = { version, missing: new Map() };
  const key = `${base ?? ""}\n${target}`;
  let missing = resolved.missing.get(key);
  if (missing === undefined) {
    missing = resolveTarget(target, base).missing;
    resolved.missing.set(key, missing);
  }
  return missing;
}

function inCodeBlock(node: SyntaxNode | null): boolean {
  for (let up = node; up; up = up.parent)
    if (CODE_BLOCKS.has(up.name)) return true;
  return false;
}

function buildLinks(view: EditorView, docPath: () => string | null) {
  const { state } = view;
  if (findActive(state)) return Decoration.none;
  const tree = syntaxTree(state);
  const path = docPath();
  const base = baseFolder(path === null ? null : folderOf(path));
  const ranges = state.selection.ranges;
  const out: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = state.doc.lineAt(pos);
      pos = line.to + 1;
      if (!line.text.includes("[[") || isIndentedCode(line.text)) continue;
      if (inCodeBlock(tree.resolveInner(line.from, 1))) continue;
      for (const link of lineWikilinks(line.text, line.from)) {
        if (ranges.some((r) => r.from <= link.to && link.from <= r.to))
          continue;
        out.push(
          Decoration.replace({
            widget: new WikilinkWidget(
              link.target,
              link.label,
              isMissing(link.target, base),
            ),
          }).range(link.from, link.to),
        );
      }
    }
  }
  return Decoration.set(out, true);
}

function open(link: HTMLElement, docPath: () => string | null) {
  const target = link.dataset.wikiTarget;
  if (target) wikilinkHost()?.open(target, docPath());
}

/** The link widgets of a rich-mode editor whose note is at `docPath()`. */
export function wikilinkWidgets(docPath: () => string | null): Extension {
  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      private readonly stop: () => void;
      private queued = false;
      private live = true;

      constructor(readonly view: EditorView) {
        this.decorations = buildLinks(view, docPath);
        this.stop = subscribeWorkspace(() => this.queueRefresh());
      }

      private queueRefresh() {
        if (this.queued) return;
        this.queued = true;
        queueMicrotask(() => {
          this.queued = false;
          if (this.live) this.view.dispatch({ effects: refreshLinks.of(null) });
        });
      }

      update(update: ViewUpdate) {
        if (
          update.docChanged ||
          update.selectionSet ||
          update.viewportChanged ||
          findQueryChanged(update) ||
          syntaxTree(update.startState) !== syntaxTree(update.state) ||
          update.transactions.some((tr) =>
            tr.effects.some((effect) => effect.is(refreshLinks)),
          )
        )
          this.decorations = buildLinks(update.view, docPath);
      }

      destroy() {
        this.live = false;
        this.stop();
      }
    },
    { decorations: (value) => value.decorations },
  );
  return [
    plugin,
    EditorView.editorAttributes.of({ "data-wikilinks": "true" }),
    EditorView.domEventHandlers({
      mousedown(event) {
        if (event.button !== 0 || !(event.target instanceof Element))
          return false;
        const link = event.target.closest<HTMLElement>(".qy-wikilink");
        if (!link) return false;
        const wanted =
          event.ctrlKey ||
          event.metaKey ||
          link.classList.contains("is-missing");
        if (!wanted) return false;
        event.preventDefault();
        open(link, docPath);
        return true;
      },
      keydown(event) {
        if (event.key !== "Enter" || !(event.target instanceof Element))
          return false;
        const link = event.target.closest<HTMLElement>(".qy-wikilink");
        if (!link) return false;
        event.preventDefault();
        open(link, docPath);
        return true;
      },
    }),
  ];
}
