/**
 * The slash menu: typing `/` at the start of a word lists the insertable
 * blocks whose label holds what follows it. Arrows move the highlight,
 * Enter or a press inserts, Escape dismisses it for this text and caret.
 */
import { Prec, type Extension, type Text } from "@codemirror/state";
import {
  EditorView,
  keymap,
  ViewPlugin,
  type PluginValue,
  type ViewUpdate,
} from "@codemirror/view";
import { withIconTemplate } from "../../controls/icons";
import { openTablePicker } from "./insertRequests";
import { insertSlashItem, insertTemplate, tableSnippet } from "./slashInsert";
import {
  matchingItems,
  slashQuery,
  type SlashItem,
  type SlashQuery,
} from "./slashItems";
import { slashPicture } from "./slashPictures";
import "../../styles/insert.css";

/** The menu stays this far inside the window. */
const EDGE_PX = 8;
/** Gap between the caret's line and the menu. */
const BELOW_CARET_PX = 6;

function iconOf(item: SlashItem): HTMLElement {
  const holder = document.createElement("span");
  holder.className = "qy-slash-icon";
  holder.setAttribute("aria-hidden", "true");
  const { icon } = item;
  if ("glyph" in icon) {
    holder.classList.add("qy-slash-glyph");
    holder.textContent = icon.glyph;
  } else if ("picture" in icon) holder.append(slashPicture(icon.picture));
  else
    withIconTemplate(icon.name, (template) =>
      holder.append(template.cloneNode(true)),
    );
  return holder;
}

class SlashMenu implements PluginValue {
  readonly dom: HTMLDivElement;
  private items: SlashItem[] = [];
  private highlight = 0;
  private range: SlashQuery | null = null;
  private dismissed: { doc: Text; pos: number } | null = null;
  private frame = 0;
  private readonly schedule = () => {
    if (this.frame === 0)
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        this.refresh();
      });
  };

  constructor(private readonly view: EditorView) {
    const dom = document.createElement("div");
    dom.className = "qy-slash-menu qy-menu-pop qy-themed-scroll";
    dom.setAttribute("role", "listbox");
    dom.setAttribute("aria-label", "Insert Markdown");
    dom.hidden = true;
    document.body.append(dom);
    this.dom = dom;
    view.scrollDOM.addEventListener("scroll", this.schedule, { passive: true });
    window.addEventListener("resize", this.schedule);
  }

  update(update: ViewUpdate): void {
    if (
      update.docChanged ||
      update.selectionSet ||
      update.focusChanged ||
      update.geometryChanged ||
      update.viewportChanged
    )
      this.schedule();
  }

  get open(): boolean {
    return !this.dom.hidden;
  }

  /** Brings the menu up to date with the editor now; whether it shows. */
  refresh(): boolean {
    const { state } = this.view;
    const query = this.view.hasFocus ? slashQuery(state) : null;
    const dismissed =
      query !== null &&
      this.dismissed?.doc === state.doc &&
      this.dismissed.pos === query.to;
    const items = query && !dismissed ? matchingItems(query.query) : [];
    if (!query || items.length === 0) {
      this.hide();
      return false;
    }
    if (!this.open || this.range?.to !== query.to) this.highlight = 0;
    this.range = query;
    if (
      items.length !== this.items.length ||
      items.some((item, i) => item !== this.items[i])
    ) {
      this.items = items;
      this.renderItems();
    }
    this.markHighlight();
    this.dom.hidden = false;
    this.place(query.to);
    return true;
  }

  private hide() {
    this.dom.hidden = true;
    this.range = null;
  }

  private renderItems() {
    this.dom.replaceChildren(
      ...this.items.map((item, index) => {
        const button = document.createElement("button");
        button.type = "button";
        button.className = "qy-menu-item";
        button.setAttribute("role", "option");
        button.tabIndex = -1;
        const label = document.createElement("span");
        label.className = "qy-menu-label";
        label.textContent = item.label;
        button.append(iconOf(item), label);
        button.addEventListener("mousedown", (event) => {
          event.preventDefault();
          this.choose(index);
        });
        return button;
      }),
    );
  }

  private markHighlight() {
    [...this.dom.children].forEach((child, index) => {
      const on = index === this.highlight;
      child.setAttribute("aria-selected", String(on));
      child.classList.toggle("highlighted", on);
    });
  }

  private place(caret: number) {
    const coords = this.view.coordsAtPos(caret);
    if (!coords) return;
    const { width, height } = this.dom.getBoundingClientRect();
    const left = Math.max(
      EDGE_PX,
      Math.min(coords.left, window.innerWidth - EDGE_PX - width),
    );
    const top = Math.max(
      EDGE_PX,
      Math.min(
        coords.bottom + BELOW_CARET_PX,
        window.innerHeight - EDGE_PX - height,
      ),
    );
    this.dom.style.left = `${left}px`;
    this.dom.style.top = `${top}px`;
  }

  move(step: 1 | -1): void {
    const count = this.items.length;
    this.highlight = (this.highlight + step + count) % count;
    this.markHighlight();
    this.dom.children[this.highlight]?.scrollIntoView({ block: "nearest" });
  }

  dismiss(): void {
    this.dismissed = {
      doc: this.view.state.doc,
      pos: this.view.state.selection.main.head,
    };
    this.hide();
  }

  choose(index = this.highlight): void {
    const item = this.items[index];
    const range = this.range;
    if (!item || !range) return;
    if (item.template !== null) {
      this.hide();
      insertSlashItem(this.view, range, item);
      return;
    }
    this.dismiss();
    const view = this.view;
    const doc = view.state.doc;
    const caret = view.coordsAtPos(range.to);
    openTablePicker({
      view,
      anchor: caret
        ? { left: caret.left, top: caret.top, bottom: caret.bottom }
        : { left: EDGE_PX, top: EDGE_PX, bottom: EDGE_PX },
      valid: () => view.state.doc === doc,
      insert: (rows, columns) =>
        insertTemplate(view, range, tableSnippet(rows, columns)),
    });
  }

  destroy(): void {
    cancelAnimationFrame(this.frame);
    this.view.scrollDOM.removeEventListener("scroll", this.schedule);
    window.removeEventListener("resize", this.schedule);
    this.dom.remove();
  }
}

const slashPlugin = ViewPlugin.fromClass(SlashMenu);

/** Runs `action` on the menu when it shows for the current state. */
function whenOpen(action: (menu: SlashMenu) => void) {
  return (view: EditorView) => {
    const menu = view.plugin(slashPlugin);
    if (!menu?.refresh()) return false;
    action(menu);
    return true;
  };
}

/** Whether the slash menu of `view` shows, brought up to date first; the math ribbon gives way to it. */
export function slashMenuShows(view: EditorView): boolean {
  return view.plugin(slashPlugin)?.refresh() ?? false;
}

export function slashMenu(): Extension {
  return [
    slashPlugin,
    Prec.highest(
      keymap.of([
        { key: "ArrowDown", run: whenOpen((menu) => menu.move(1)) },
        { key: "ArrowUp", run: whenOpen((menu) => menu.move(-1)) },
        { key: "Enter", run: whenOpen((menu) => menu.choose()) },
        { key: "Escape", run: whenOpen((menu) => menu.dismiss()) },
      ]),
    ),
  ];
}
