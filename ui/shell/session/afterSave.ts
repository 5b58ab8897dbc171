/**
 * Lets a save ask the main window's session writer for a write at once: the
 * session must hold the new identity and saved text before a crash can
 * bring back the text from before the save.
 */
let listener: (() => void) | null = null;

/** Sets (or, with null, clears) what a recorded save calls. */
export function onSaveRecorded(next: (() => void) | null): void {
  listener = next;
}

export function saveRecorded(): void {
  listener?.();
}
