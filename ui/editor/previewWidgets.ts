/** The small widgets the live preview draws in place of list and task markup. */
import { WidgetType } from "@codemirror/view";

export class BulletWidget extends WidgetType {
  constructor(readonly level: number) {
    super();
  }
  override eq(other: BulletWidget) {
    return other.level === this.level;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = "cm-list-bullet";
    span.dataset.level = String(this.level);
    return span;
  }
}

export class TaskBoxWidget extends WidgetType {
  constructor(readonly checked: boolean) {
    super();
  }
  override eq(other: TaskBoxWidget) {
    return other.checked === this.checked;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = "cm-task-box";
    span.setAttribute("role", "checkbox");
    span.dataset.checked = String(this.checked);
    span.setAttribute("aria-checked", String(this.checked));
    return span;
  }
  override ignoreEvent() {
    return false;
  }
}

/** The chevron that folds a list item's nested list, from the end of its first line to `to`. */
export class FoldChevronWidget extends WidgetType {
  constructor(
    readonly from: number,
    readonly to: number,
    readonly collapsed: boolean,
  ) {
    super();
  }
  override eq(other: FoldChevronWidget) {
    return (
      other.from === this.from &&
      other.to === this.to &&
      other.collapsed === this.collapsed
    );
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = "cm-fold-chevron";
    span.dataset.from = String(this.from);
    span.dataset.to = String(this.to);
    span.dataset.collapsed = String(this.collapsed);
    return span;
  }
  override ignoreEvent() {
    return false;
  }
}

export class RuleWidget extends WidgetType {
  override eq() {
    return true;
  }
  toDOM() {
    const line = document.createElement("div");
    line.className = "cm-hrule-line";
    line.setAttribute("aria-hidden", "true");
    const rule = document.createElement("span");
    rule.className = "cm-hrule";
    line.append(rule);
    return line;
  }
}
