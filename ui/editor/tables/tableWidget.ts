/** The block widget standing for a table's text in the live preview. */
import { WidgetType, type EditorView } from "@codemirror/view";
import { readableTable } from "./tableCache";
import { tableViewOf, TableView } from "./tableView";

const ROW_HEIGHT = 30;

export class TableWidget extends WidgetType {
  constructor(
    readonly source: string,
    readonly from: number,
  ) {
    super();
  }

  override eq(other: TableWidget): boolean {
    return other.source === this.source && other.from === this.from;
  }

  toDOM(view: EditorView): HTMLElement {
    const table = new TableView(view, this.source, readableTable(this.source)!);
    table.dom.dataset.tableFrom = String(this.from);
    return table.dom;
  }

  /** Keeps the DOM (and the focused cell) when only the start moved or the text changed. */
  override updateDOM(dom: HTMLElement): boolean {
    const table = tableViewOf(dom);
    if (!table) return false;
    table.sync(this.source, this.from);
    return true;
  }

  override get estimatedHeight(): number {
    return (this.source.split("\n", 1001).length + 1) * ROW_HEIGHT;
  }

  override ignoreEvent(): boolean {
    return true;
  }

  override destroy(dom: HTMLElement): void {
    tableViewOf(dom)?.destroy();
  }
}
