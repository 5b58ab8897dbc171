/**
 * The window's document store. It holds only the boot flag and the actions
 * that the shell already calls; tabs and documents join it later.
 */
import { create } from "zustand";

export interface DocumentStore {
  /** False until `init` has finished; the window shows its boot surface until then. */
  readonly ready: boolean;
  /** Called once by the application root. */
  init(): Promise<void>;
  openPaths(paths: string[]): Promise<void>;
}

export const useDocumentStore = create<DocumentStore>()((set) => ({
  ready: false,
  async init() {
    set({ ready: true });
  },
  async openPaths(paths) {
    for (const path of paths) {
      console.error(
        "Failed to open",
        path,
        "Opening documents is not available yet",
      );
    }
  },
}));
