/**
 * Work that must run before a tab or the whole window closes (stopping a
 * recording, dropping an ink selection). Modules register at load; one
 * handler failing never keeps the others from running.
 */

/** Called with the id of the closing tab, or null when the window closes. */
export type BeforeCloseHandler = (tabId: string | null) => void;

const handlers: BeforeCloseHandler[] = [];

/** Adds a handler; returns the function that removes it again. */
export function onBeforeClose(handler: BeforeCloseHandler): () => void {
  handlers.push(handler);
  return () => {
    const index = handlers.indexOf(handler);
    if (index >= 0) handlers.splice(index, 1);
  };
}

export function runBeforeClose(tabId: string | null): void {
  for (const handler of [...handlers]) {
    try {
      handler(tabId);
    } catch (error) {
      console.error("Before-close handler failed", error);
    }
  }
}
