/**
 * Line endings as the file had them. The editor works with "\n" only; this
 * field remembers the file's most common ending and, apart, each line break
 * that had another one, so the text it reports keeps every untouched line's
 * ending and gives new lines the usual one. Breaks deleted by an edit come
 * back with their endings when the edit is undone, so undoing to the loaded
 * text gives back exactly the loaded text. A file with one kind of ending
 * keeps no exceptions and costs nothing per change.
 */
import { invertedEffects } from "@codemirror/commands";
import {
  RangeSet,
  RangeValue,
  StateEffect,
  StateField,
  type EditorState,
  type Extension,
  type Range,
} from "@codemirror/state";

/** A line break whose ending is not the usual one; covers the break's "\n". */
class Ending extends RangeValue {
  // Text typed at either side of the break stays outside it; a deleted break is dropped.
  override startSide = 1;
  override endSide = -1;
  constructor(readonly text: string) {
    super();
  }
  override eq(other: RangeValue): boolean {
    return other instanceof Ending && other.text === this.text;
  }
}

interface LineEndings {
  readonly usual: string;
  readonly exceptions: RangeSet<Ending>;
}

const BREAKS = /\r\n|\r|\n/g;

/** The most common ending of `text` ("\n" when it has none) and where the others are. */
export function scanEndings(text: string): LineEndings {
  if (!text.includes("\r")) return { usual: "\n", exceptions: RangeSet.empty };
  const breaks: { at: number; text: string }[] = [];
  const counts = new Map<string, number>();
  let extra = 0;
  for (const match of text.matchAll(BREAKS)) {
    const ending = match[0];
    breaks.push({ at: match.index - extra, text: ending });
    extra += ending.length - 1;
    counts.set(ending, (counts.get(ending) ?? 0) + 1);
  }
  let usual = "\n";
  for (const ending of ["\r\n", "\r"])
    if ((counts.get(ending) ?? 0) > (counts.get(usual) ?? 0)) usual = ending;
  const ranges: Range<Ending>[] = breaks
    .filter((found) => found.text !== usual)
    .map((found) => new Ending(found.text).range(found.at, found.at + 1));
  return { usual, exceptions: RangeSet.of(ranges) };
}

const restoreEnding = StateEffect.define<{ at: number; text: string }>({
  map: ({ at, text }, mapping) => ({ at: mapping.mapPos(at, 1), text }),
});

const endingsField = StateField.define<LineEndings>({
  create: () => ({ usual: "\n", exceptions: RangeSet.empty }),
  update(value, tr) {
    let exceptions = tr.docChanged
      ? value.exceptions.map(tr.changes)
      : value.exceptions;
    for (const effect of tr.effects) {
      if (!effect.is(restoreEnding)) continue;
      const { at, text } = effect.value;
      if (tr.newDoc.sliceString(at, at + 1) !== "\n") continue;
      exceptions = exceptions.update({
        add: [new Ending(text).range(at, at + 1)],
        sort: true,
      });
    }
    return exceptions === value.exceptions
      ? value
      : { usual: value.usual, exceptions };
  },
});

/** Undoing a change gives its deleted breaks their endings back. */
const keepOnUndo = invertedEffects.of((tr) => {
  const { exceptions } = tr.startState.field(endingsField);
  const found: StateEffect<{ at: number; text: string }>[] = [];
  if (exceptions.size === 0) return found;
  tr.changes.iterChangedRanges((fromA, toA) => {
    exceptions.between(fromA, toA, (from, to, value) => {
      if (from >= fromA && to <= toA)
        found.push(restoreEnding.of({ at: from, text: value.text }));
    });
  });
  return found;
});

/** The extension that keeps the endings of `text`, the file as loaded. */
export function lineEndings(text: string): Extension {
  return [endingsField.init(() => scanEndings(text)), keepOnUndo];
}

/** The editor's text with the file's line endings. */
export function textWithEndings(state: EditorState): string {
  const { usual, exceptions } = state.field(endingsField, false) ?? {
    usual: "\n",
    exceptions: RangeSet.empty,
  };
  const convert = (part: string) =>
    usual === "\n" ? part : part.replace(/\n/g, usual);
  const { doc } = state;
  if (exceptions.size === 0) return convert(doc.toString());
  const parts: string[] = [];
  let pos = 0;
  for (const cursor = exceptions.iter(); cursor.value; cursor.next()) {
    parts.push(convert(doc.sliceString(pos, cursor.from)), cursor.value.text);
    pos = cursor.to;
  }
  parts.push(convert(doc.sliceString(pos)));
  return parts.join("");
}
