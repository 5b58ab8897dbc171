/**
 * The word-wrap switch of code editors: one flag for every code editor of
 * the window, kept in local storage so it outlives the session.
 */
export const CODE_WRAP_KEY = "quillory.codeWrap";

let wrap: boolean | null = null;
const listeners = new Set<(wrap: boolean) => void>();

function readStored(): boolean {
  try {
    return window.localStorage.getItem(CODE_WRAP_KEY) === "true";
  } catch {
    return false;
  }
}

export function codeWrapOn(): boolean {
  wrap ??= readStored();
  return wrap;
}

export function setCodeWrap(on: boolean): void {
  wrap = on;
  try {
    window.localStorage.setItem(CODE_WRAP_KEY, String(on));
  } catch {
    // The flag stays in memory for this page.
  }
  for (const listener of listeners) listener(on);
}

/** Calls `listener` with every change of the flag; returns the unsubscribe. */
export function subscribeCodeWrap(
  listener: (wrap: boolean) => void,
): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
