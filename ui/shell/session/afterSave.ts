/**
 * The main window's session writer as saving sees it. A save holds new
 * session writes back while it writes the file and asks for one the moment
 * it has recorded the saved state, so the session holds the new identity
 * and saved text within moments of the file: a crash right after a save
 * does not bring back the text from before it.
 */
export interface SaveAwareWriter {
  hold(): Promise<() => void>;
  soon(): void;
}

let writer: SaveAwareWriter | null = null;

/** Sets (or, with null, clears) the writer that saves talk to. */
export function attachSessionWriter(next: SaveAwareWriter | null): void {
  writer = next;
}

/** Waits for queued session writes and holds new ones until the release is called. */
export function holdSessionWrites(): Promise<() => void> {
  return writer ? writer.hold() : Promise.resolve(() => {});
}

/** A save was recorded: the session is written as soon as it is released. */
export function saveRecorded(): void {
  writer?.soon();
}

/** A tab came in from another window: the session takes it in at once. */
export function tabArrived(): void {
  writer?.soon();
}
