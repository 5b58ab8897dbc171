/** Reading and writing one setting from the settings window. */
import { useDocumentStore } from "../../shell/store";
import type { Settings } from "../defaults";

export function useSetting<K extends keyof Settings>(
  key: K,
): [Settings[K], (value: Settings[K]) => void] {
  const value = useDocumentStore((state) => state.settings[key]);
  const set = (next: Settings[K]) =>
    useDocumentStore
      .getState()
      .setSettings({ [key]: next } as Partial<Settings>);
  return [value, set];
}

export const percent = (value: number) => `${value}%`;
