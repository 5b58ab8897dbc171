/**
 * What an editable cell inside a widget (a table cell) tells the spell
 * checker: where it is, for ignoring one occurrence, and how to replace a
 * word in its source. The widget registers each cell element it draws.
 */

export interface SpellCell {
  /** Document position of the widget holding the cell. */
  readonly widgetPos: number;
  readonly row: number;
  readonly column: number;
  /**
   * Replaces `word`, found `offset` characters into the cell's shown text
   * (syntax marks not counted), by `replacement`; false when the cell is gone
   * or no longer holds the word there.
   */
  replace(offset: number, word: string, replacement: string): boolean;
}

const cells = new WeakMap<Element, SpellCell>();

export function registerSpellCell(element: Element, cell: SpellCell): void {
  cells.set(element, cell);
}

/** The registered cell `node` is in, with the cell's element. */
export function spellCellOf(
  node: Node,
): { element: Element; cell: SpellCell } | null {
  for (
    let el: Element | null =
      node instanceof Element ? node : node.parentElement;
    el;
    el = el.parentElement
  ) {
    const cell = cells.get(el);
    if (cell) return { element: el, cell };
  }
  return null;
}
