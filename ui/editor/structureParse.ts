/**
 * A note's block structure kept apart from the editor: an incremental parse
 * that reuses its last tree for the text that did not change and runs in
 * short slices, only when asked. The editor itself parses only around what
 * it shows; a tree of the whole note is needed by the outline alone, and
 * keeping it in the editor would make every key re-parse up to the end of a
 * large note.
 */
import type { ChangeSet, Text } from "@codemirror/state";
import {
  TreeFragment,
  type Input,
  type PartialParse,
  type Tree,
} from "@lezer/common";
import { structureParser } from "./markdownLanguage";

/** Parsing time per slice before the page gets its turn. */
const SLICE_MS = 12;

/** The note's text read line by line, without joining it into one string. */
class TextInput implements Input {
  readonly lineChunks = true;

  constructor(private readonly doc: Text) {}

  get length(): number {
    return this.doc.length;
  }

  chunk(from: number): string {
    const line = this.doc.lineAt(from);
    if (from < line.to) return line.text.slice(from - line.from);
    return line.to < this.doc.length ? "\n" : "";
  }

  read(from: number, to: number): string {
    return this.doc.sliceString(from, to);
  }
}

interface Running {
  readonly doc: Text;
  readonly parse: PartialParse;
}

function fragmentsFor(tree: Tree | null, changes: ChangeSet | null) {
  if (!tree) return [];
  const fragments = TreeFragment.addTree(tree);
  if (!changes) return fragments;
  const ranges: { fromA: number; toA: number; fromB: number; toB: number }[] =
    [];
  changes.iterChangedRanges((fromA, toA, fromB, toB) =>
    ranges.push({ fromA, toA, fromB, toB }),
  );
  return TreeFragment.applyChanges(fragments, ranges);
}

export class StructureParse {
  private tree: Tree | null = null;
  /** Changes since the text of `tree`, and since the text being parsed. */
  private sinceTree: ChangeSet | null = null;
  private sinceStart: ChangeSet | null = null;
  private running: Running | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;

  /** Takes in an edit of the note (every one, in order). */
  note(changes: ChangeSet): void {
    this.sinceTree = this.sinceTree ? this.sinceTree.compose(changes) : changes;
    if (this.running)
      this.sinceStart = this.sinceStart
        ? this.sinceStart.compose(changes)
        : changes;
  }

  /** Parses `doc()` (the note's current text) and calls `done` with its tree, unless stopped first. */
  run(doc: () => Text, done: (tree: Tree, text: Text) => void): void {
    clearTimeout(this.timer);
    const slice = () => {
      const current = doc();
      if (this.running?.doc !== current) {
        this.running = {
          doc: current,
          parse: structureParser.startParse(
            new TextInput(current),
            fragmentsFor(this.tree, this.sinceTree),
          ),
        };
        this.sinceStart = null;
      }
      const end = performance.now() + SLICE_MS;
      while (performance.now() < end) {
        const tree = this.running.parse.advance();
        if (!tree) continue;
        this.tree = tree;
        this.sinceTree = this.sinceStart;
        this.running = null;
        this.sinceStart = null;
        done(tree, current);
        return;
      }
      this.timer = setTimeout(slice, 0);
    };
    slice();
  }

  stop(): void {
    clearTimeout(this.timer);
  }
}
