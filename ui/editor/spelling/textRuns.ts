/**
 * The editor draws a long stretch of text as several adjacent text nodes (a
 * long paragraph becomes chunks of a few hundred characters). Words are read
 * across such a run, so a word cut by a node boundary is still one word.
 */

export interface TextRun {
  readonly nodes: readonly Text[];
  readonly text: string;
}

/** Whether the node begins a run, rather than continuing the one before it. */
export function startsRun(node: Text): boolean {
  return !(node.previousSibling instanceof Text);
}

/** The run that begins at `first`. */
export function runFrom(first: Text): TextRun {
  const nodes = [first];
  for (
    let next = first.nextSibling;
    next instanceof Text;
    next = next.nextSibling
  )
    nodes.push(next);
  return { nodes, text: nodes.map((node) => node.data).join("") };
}

/** The run holding `node`, and `offset` in the node as an offset in the run's text. */
export function runAround(
  node: Text,
  offset: number,
): { run: TextRun; offset: number } {
  let first = node;
  while (first.previousSibling instanceof Text) {
    first = first.previousSibling;
    offset += first.data.length;
  }
  return { run: runFrom(first), offset };
}

/**
 * The node and offset of a place in the run's text. At a boundary between
 * nodes a word's start lies in the node after it, its end in the node before.
 */
export function pointInRun(
  run: TextRun,
  offset: number,
  side: "start" | "end",
): { node: Text; offset: number } {
  let rest = offset;
  const last = run.nodes.length - 1;
  for (const [index, node] of run.nodes.entries()) {
    const length = node.data.length;
    if (
      rest < length ||
      (rest === length && (side === "end" || index === last))
    )
      return { node, offset: rest };
    rest -= length;
  }
  const node = run.nodes[last]!;
  return { node, offset: node.data.length };
}
