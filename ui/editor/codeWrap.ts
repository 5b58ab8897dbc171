/**
 * The word-wrap switch of code editors: one flag for every code editor of
 * the window, kept in local storage so it outlives the session.
 */
import {
  LOCAL_KEYS,
  readLocalFlag,
  writeLocalFlag,
} from "../settings/localPrefs";

let wrap: boolean | null = null;
const listeners = new Set<(wrap: boolean) => void>();

export function codeWrapOn(): boolean {
  wrap ??= readLocalFlag(LOCAL_KEYS.codeWrap);
  return wrap;
}

export function setCodeWrap(on: boolean): void {
  wrap = on;
  writeLocalFlag(LOCAL_KEYS.codeWrap, on);
  for (const listener of listeners) listener(on);
}

/** Calls `listener` with every change of the flag; returns the unsubscribe. */
export function subscribeCodeWrap(
  listener: (wrap: boolean) => void,
): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
