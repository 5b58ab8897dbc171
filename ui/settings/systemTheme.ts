/**
 * Whether the operating system is dark: the page's colour-scheme query until
 * the host has said, then the window's theme as the host reports it.
 */
import { useSyncExternalStore } from "react";
import { listen, windowTheme } from "../shell/host/bridge";
import { systemPrefersDark } from "./variants";

let hostTheme: "light" | "dark" | null = null;
let queryDark = systemPrefersDark();
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

export function systemIsDark(): boolean {
  return hostTheme === null ? queryDark : hostTheme === "dark";
}

function takeHostTheme(theme: unknown): void {
  if (theme !== "light" && theme !== "dark") return;
  hostTheme = theme;
  changed();
}

/**
 * Follows the host's theme reports and the colour-scheme query; returns the
 * function that stops following. The application root calls it once.
 */
export function followSystemTheme(): () => void {
  const stopEvent = listen("quillory:theme-changed", takeHostTheme);
  windowTheme()
    .then(takeHostTheme)
    .catch((reason: unknown) =>
      console.error("Failed to read the window theme", reason),
    );
  const query =
    typeof matchMedia === "function"
      ? matchMedia("(prefers-color-scheme: dark)")
      : null;
  const onQuery = () => {
    queryDark = systemPrefersDark();
    if (hostTheme === null) changed();
  };
  query?.addEventListener("change", onQuery);
  return () => {
    stopEvent();
    query?.removeEventListener("change", onQuery);
  };
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The system's darkness, re-rendering the caller when it changes. */
export function useSystemDark(): boolean {
  return useSyncExternalStore(subscribe, systemIsDark);
}
