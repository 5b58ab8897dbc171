/**
 * Tells whoever keeps links between documents that a file moved, so links
 * that point at the old path can be updated. Listeners register at load.
 */

export type RenameListener = (from: string, to: string) => void;

const listeners: RenameListener[] = [];

/** Adds a listener; returns the function that removes it again. */
export function onDocumentRenamed(listener: RenameListener): () => void {
  listeners.push(listener);
  return () => {
    const index = listeners.indexOf(listener);
    if (index >= 0) listeners.splice(index, 1);
  };
}

export function announceRename(from: string, to: string): void {
  for (const listener of [...listeners]) {
    try {
      listener(from, to);
    } catch (error) {
      console.error("Rename listener failed", error);
    }
  }
}
