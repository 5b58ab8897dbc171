/**
 * The webview would reload the page on F5 and Ctrl+R (or the Windows key +
 * R), dropping every unsaved buffer of the window; the page swallows them.
 */

type KeyLike = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">;

/** Compared in lower case, so Ctrl+Shift+R ("R") is caught too. */
export function isReloadKey({ key, ctrlKey, metaKey }: KeyLike): boolean {
  const name = key.toLowerCase();
  return name === "f5" || (name === "r" && (ctrlKey || metaKey));
}

/** Cancels reload keys before any other handler of the page sees them. */
export function blockReloadKeys(target: Window): void {
  target.addEventListener(
    "keydown",
    (event) => {
      if (isReloadKey(event)) event.preventDefault();
    },
    { capture: true },
  );
}
