/**
 * Fenced code blocks in the live preview: boxed, numbered lines, the fence
 * lines collapsed until the selection touches the block, a language label,
 * a copy button and a switch between wrapped lines and extended lines that
 * scroll sideways. Decorations are built per block that the viewport shows.
 */
import { syntaxTree } from "@codemirror/language";
import type {
  EditorState,
  Extension,
  Range,
  Transaction,
} from "@codemirror/state";
import { Decoration, EditorView, WidgetType } from "@codemirror/view";
import type { SyntaxNode } from "@lezer/common";
import { iconSvg, type IconName } from "../controls/icons";
import {
  codeScrollOffsets,
  extendedBlocks,
  setCodeScroll,
  toggleExtended,
} from "./codeBlockState";
import {
  blockBody,
  closedBlockAt,
  isMermaid,
  type FencedBlock,
} from "./codeFences";
import { languageIconImage } from "./languageIcons";

/** The left part of a code line that acts on its line number, in px. */
export const NUMBER_ZONE_PX = 34;
const COPIED_MS = 1200;

function iconButton(
  className: string,
  title: string,
  icon: IconName,
  size: number,
): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = `qy-btn qy-btn-icon ${className}`;
  button.title = title;
  button.setAttribute("aria-label", title);
  button.contentEditable = "false";
  button.append(iconSvg(icon, size));
  // Pressing never takes the focus (or the caret) from the text.
  button.addEventListener("mousedown", (event) => event.preventDefault());
  return button;
}

/** The start of the block that the line holding `element` belongs to. */
function blockStartOf(element: Element): number | null {
  const value = element.closest<HTMLElement>(".cm-line")?.dataset.codeBlock;
  return value === undefined ? null : Number(value);
}

/** The closed fenced block whose first line starts at `start`, from the syntax tree. */
export function fencedBlockAt(
  state: EditorState,
  start: number,
): FencedBlock | null {
  // Inside the opening line, past any indentation before the fence.
  const inside = state.doc.lineAt(start).to;
  for (
    let node: SyntaxNode | null = syntaxTree(state).resolveInner(inside, -1);
    node;
    node = node.parent
  )
    if (node.name === "FencedCode")
      return closedBlockAt(state.doc, node.from, node.to);
  return null;
}

class WrapToggleWidget extends WidgetType {
  constructor(readonly extended: boolean) {
    super();
  }
  override eq(other: WrapToggleWidget) {
    return other.extended === this.extended;
  }
  toDOM(view: EditorView) {
    const title = this.extended ? "Wrap lines" : "Extend lines";
    const button = iconButton(
      "cm-code-wrap",
      title,
      this.extended ? "codeExtend" : "codeWrap",
      18,
    );
    button.setAttribute("aria-pressed", String(this.extended));
    button.addEventListener("click", () => {
      const start = blockStartOf(button);
      if (start !== null) view.dispatch({ effects: toggleExtended.of(start) });
    });
    return button;
  }
  override ignoreEvent() {
    return true;
  }
}

/** Writes the body of the block holding `button`; true when the clipboard took it. */
async function copyBody(view: EditorView, button: Element): Promise<boolean> {
  const start = blockStartOf(button);
  const block = start === null ? null : fencedBlockAt(view.state, start);
  if (!block) return false;
  try {
    await navigator.clipboard.writeText(blockBody(view.state.doc, block));
    return true;
  } catch (error) {
    console.error("Could not copy code", error);
    return false;
  }
}

class CopyButtonWidget extends WidgetType {
  override eq() {
    return true;
  }
  toDOM(view: EditorView) {
    const button = iconButton("cm-code-copy", "Copy code", "copy", 14);
    let timer = 0;
    button.addEventListener("click", () => {
      void copyBody(view, button).then((copied) => {
        if (!copied) return;
        window.clearTimeout(timer);
        button.classList.add("cm-code-copied");
        button.replaceChildren(iconSvg("tick", 14));
        timer = window.setTimeout(() => {
          button.classList.remove("cm-code-copied");
          button.replaceChildren(iconSvg("copy", 14));
        }, COPIED_MS);
      });
    });
    return button;
  }
  override ignoreEvent() {
    return true;
  }
}

/** The language of a block, with its icon, for a reader of the collapsed block. */
class LanguageLabelWidget extends WidgetType {
  constructor(readonly language: string) {
    super();
  }
  override eq(other: LanguageLabelWidget) {
    return other.language === this.language;
  }
  toDOM() {
    const label = document.createElement("span");
    label.className = "cm-code-lang";
    label.contentEditable = "false";
    label.setAttribute("aria-hidden", "true");
    // The name is drawn by the stylesheet so that it is not part of the line's text.
    label.dataset.lang = this.language;
    label.append(languageIconImage(this.language, 14));
    return label;
  }
}

class ScrollBarWidget extends WidgetType {
  constructor(readonly block: number) {
    super();
  }
  override eq(other: ScrollBarWidget) {
    return other.block === this.block;
  }
  toDOM(view: EditorView) {
    const bar = document.createElement("div");
    bar.className = "cm-code-scroll";
    bar.contentEditable = "false";
    bar.tabIndex = 0;
    bar.setAttribute("aria-label", "Scroll code horizontally");
    bar.dataset.codeScroll = String(this.block);
    bar.append(document.createElement("div"));
    let frame = -1;
    bar.addEventListener("scroll", () => {
      if (frame >= 0) return;
      frame = requestAnimationFrame(() => {
        frame = -1;
        const block = Number(bar.dataset.codeScroll);
        const offset = Math.round(bar.scrollLeft);
        if ((view.state.field(codeScrollOffsets).get(block) ?? 0) !== offset)
          view.dispatch({ effects: setCodeScroll.of({ block, offset }) });
      });
    });
    return bar;
  }
  override updateDOM(dom: HTMLElement) {
    dom.dataset.codeScroll = String(this.block);
    return true;
  }
  override ignoreEvent() {
    return true;
  }
}

const wrapToggle = [false, true].map((extended) =>
  Decoration.widget({ widget: new WrapToggleWidget(extended), side: -1 }),
);
const copyButton = Decoration.widget({
  widget: new CopyButtonWidget(),
  side: -1,
});
const codeText = Decoration.mark({ class: "cm-code-text" });

/** The first word of an info string: the language it names. */
export function infoLanguage(info: string): string {
  return info.split(/\s+/)[0] ?? "";
}

/** Whether any selection range touches the block: then a diagram shows its source. */
export function selectionTouches(
  state: EditorState,
  from: number,
  to: number,
): boolean {
  return state.selection.ranges.some((r) => r.from <= to && from <= r.to);
}

interface Span {
  readonly from: number;
  readonly to: number;
}

/**
 * Adds the decorations of the lines of fenced code `node` within `visible`
 * to `out`. An unclosed block gets none, and a diagram away from the
 * selection is drawn by the diagram field instead.
 */
export function decorateFencedCode(
  state: EditorState,
  node: Span,
  out: Range<Decoration>[],
  visible: Span = node,
): void {
  const { doc } = state;
  const block = closedBlockAt(doc, node.from, node.to);
  if (!block) return;
  if (isMermaid(block) && !selectionTouches(state, block.from, block.to))
    return;
  const start = block.from;
  const main = state.selection.main;
  const touched = main.from <= block.to && block.from <= main.to;
  const extended = state.field(extendedBlocks, false)?.includes(start) ?? false;
  const offset = extended
    ? (state.field(codeScrollOffsets, false)?.get(start) ?? 0)
    : 0;
  const hasBody = block.lastLine - block.firstLine >= 2;
  const firstBody = hasBody ? block.firstLine + 1 : block.firstLine;
  const lastBody = hasBody ? block.lastLine - 1 : block.lastLine;

  const shownFirst = Math.max(block.firstLine, doc.lineAt(visible.from).number);
  const shownLast = Math.min(block.lastLine, doc.lineAt(visible.to).number);
  for (let n = shownFirst; n <= shownLast; n += 1) {
    const line = doc.line(n);
    const classes: string[] = [];
    const attributes: Record<string, string> = {
      spellcheck: "false",
      "data-code-block": String(start),
    };
    const fence = n === block.firstLine || n === block.lastLine;
    if (fence) {
      classes.push(
        "cm-code-fence",
        n === block.firstLine ? "cm-code-fence-open" : "cm-code-fence-close",
      );
      if (!touched) classes.push("cm-code-fence-collapsed");
      if (line.to > line.from)
        out.push(
          Decoration.mark({
            class: touched
              ? "cm-code-fence-marker cm-code-fence-marker-active"
              : "cm-code-fence-marker",
          }).range(line.from, line.to),
        );
    }
    if (n >= firstBody && n <= lastBody) {
      classes.push("cm-code");
      if (extended) classes.push("cm-code-extended");
      if (n === firstBody) classes.push("cm-code-first");
      if (n === lastBody) classes.push("cm-code-last");
      if (extended && n === lastBody) classes.push("cm-code-scroll-end");
      attributes["data-code-line"] = String(n - firstBody + 1);
      if (offset > 0) {
        classes.push("cm-code-scrolled");
        attributes.style = `--code-scroll: ${offset}px`;
      }
      if (extended && !fence && line.to > line.from)
        out.push(codeText.range(line.from, line.to));
    }
    attributes.class = classes.join(" ");
    out.push(Decoration.line({ attributes }).range(line.from));
  }

  const bodyStart = doc.line(firstBody).from;
  const language = infoLanguage(block.info);
  if (firstBody < shownFirst || firstBody > shownLast) {
    if (extended && lastBody >= shownFirst && lastBody <= shownLast)
      out.push(scrollBar(start, doc.line(lastBody).to));
    return;
  }
  if (language !== "")
    out.push(
      Decoration.widget({
        widget: new LanguageLabelWidget(language),
        side: -1,
      }).range(bodyStart),
    );
  out.push(wrapToggle[extended ? 1 : 0]!.range(bodyStart));
  out.push(copyButton.range(bodyStart));
  if (extended && lastBody <= shownLast)
    out.push(scrollBar(start, doc.line(lastBody).to));
}

const scrollBar = (block: number, at: number) =>
  Decoration.widget({ widget: new ScrollBarWidget(block), side: 1 }).range(at);

/** Whether a transaction changes how code blocks look without changing the text. */
export function changesCodeBlocks(tr: Transaction): boolean {
  return tr.effects.some(
    (effect) => effect.is(toggleExtended) || effect.is(setCodeScroll),
  );
}

export function codeBlockState(): Extension {
  return [extendedBlocks, codeScrollOffsets];
}
