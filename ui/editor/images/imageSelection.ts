/**
 * The selected image of an editor: its source start, mapped through edits
 * (preferring the left side, so that rewriting the image keeps it selected).
 */
import { StateEffect, StateField } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

export const selectImage = StateEffect.define<number | null>();

export const selectedImage = StateField.define<number | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects)
      if (effect.is(selectImage)) return effect.value;
    return value === null || !tr.docChanged
      ? value
      : tr.changes.mapPos(value, -1);
  },
  provide: (field) =>
    EditorView.editorAttributes.from(field, (value): Record<string, string> =>
      value === null ? {} : { class: "qy-image-selected" },
    ),
});

/** Marks the wraps of the selected image in `roots` and unmarks the others. */
export function markSelectedWraps(
  roots: readonly HTMLElement[],
  selected: number | null,
): void {
  for (const root of roots) {
    for (const wrap of root.querySelectorAll<HTMLElement>(".cm-image-selected"))
      if (Number(wrap.dataset.imageFrom) !== selected)
        wrap.classList.remove("cm-image-selected");
    if (selected === null) continue;
    root
      .querySelector<HTMLElement>(
        `.cm-image-wrap[data-image-from="${selected}"]`,
      )
      ?.classList.add("cm-image-selected");
  }
}
