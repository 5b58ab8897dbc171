/**
 * What the user must know about the session: a session that could not be
 * read as it stood and was kept aside (until dismissed), and session writes
 * that keep failing (until one succeeds again). Unsaved text lives only in
 * the session, so neither may pass silently.
 */
import { create } from "zustand";

export interface SessionNoticeState {
  /** The kept-aside files, as the notice names them. */
  readonly keptAside: readonly string[];
  /** The error of the last session write while writes fail; null while they succeed. */
  readonly writeError: string | null;
}

export const useSessionNotices = create<SessionNoticeState>()(() => ({
  keptAside: [],
  writeError: null,
}));

export function noteKeptAside(path: string): void {
  useSessionNotices.setState((state) => ({
    keptAside: [...state.keptAside, path],
  }));
}

export function dismissKeptAside(): void {
  useSessionNotices.setState({ keptAside: [] });
}

/** Records how a session write ended: null for success, else its error. */
export function noteWriteOutcome(error: unknown): void {
  const text =
    error === null
      ? null
      : error instanceof Error
        ? error.message
        : String(error);
  if (useSessionNotices.getState().writeError !== text)
    useSessionNotices.setState({ writeError: text });
}
