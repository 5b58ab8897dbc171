/**
 * What document links need from the window around the editor: opening (and
 * creating) a target, the recent documents and the file dialog. The shell
 * installs it once per window.
 */

export interface WikilinkHost {
  /** Opens the target of a link in the document at `docPath`, offering to create it. */
  open(target: string, docPath: string | null): void;
  /** Recent document paths, most recent first (settings, then open tabs). */
  recentDocuments(): readonly string[];
  /** Lets the user choose a document; null when cancelled. */
  browse(): Promise<string | null>;
}

let host: WikilinkHost | null = null;

export function setWikilinkHost(next: WikilinkHost | null): void {
  host = next;
}

export function wikilinkHost(): WikilinkHost | null {
  return host;
}
