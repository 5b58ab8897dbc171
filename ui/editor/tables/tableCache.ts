/**
 * Recently read table texts and their models. The decorations ask whether a
 * table can be shown and the widget then needs its model: one read serves
 * both, and a text the widget wrote itself is never read again.
 */
import { readTableSource } from "./tableSource";
import type { TableModel } from "./tableModel";

const KEPT = 16;
const models = new Map<string, TableModel | null>();

function remember(source: string, model: TableModel | null) {
  models.delete(source);
  models.set(source, model);
  if (models.size > KEPT) models.delete(models.keys().next().value!);
}

/** The model of `source`, or null when the widget cannot stand for it. */
export function readableTable(source: string): TableModel | null {
  if (models.has(source)) {
    const model = models.get(source)!;
    remember(source, model);
    return model;
  }
  const model = readTableSource(source);
  remember(source, model);
  return model;
}

/** Records that `source` is the text of `model`, as the widget wrote it. */
export function rememberTable(source: string, model: TableModel) {
  remember(source, model);
}
