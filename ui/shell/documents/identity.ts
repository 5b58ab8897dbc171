/**
 * Recognising a file across paths and over time by its identity. An identity
 * that is unknown (null) never matches anything: two files whose identity the
 * host could not tell are not thereby the same file.
 */
import type { TabRecord } from "./tabRecord";

export interface Probe {
  readonly exists: boolean;
  readonly identity: string | null;
}

export interface ProbeHost {
  pathExists(path: string): Promise<boolean>;
  fileIdentity(path: string): Promise<string | null>;
}

/** Whether the path exists and, if so, its identity; a failing probe reads as a vanished file. */
export async function probePath(host: ProbeHost, path: string): Promise<Probe> {
  try {
    if (!(await host.pathExists(path)))
      return { exists: false, identity: null };
    return { exists: true, identity: await host.fileIdentity(path) };
  } catch {
    return { exists: false, identity: null };
  }
}

export function sameIdentity(
  a: string | null | undefined,
  b: string | null | undefined,
): boolean {
  return typeof a === "string" && typeof b === "string" && a === b;
}

/** The tab as the probe shows it: gone or replaced makes it missing with its old identity kept. */
export function applyProbe(tab: TabRecord, probe: Probe): TabRecord {
  const replaced =
    typeof tab.fileIdentity === "string" &&
    probe.identity !== null &&
    tab.fileIdentity !== probe.identity;
  if (!probe.exists || replaced) {
    return tab.missing === true ? tab : { ...tab, missing: true };
  }
  const identity = probe.identity ?? undefined;
  if (tab.missing === false && tab.fileIdentity === identity) return tab;
  const { fileIdentity: _dropped, ...rest } = tab;
  return identity === undefined
    ? { ...rest, missing: false }
    : { ...rest, fileIdentity: identity, missing: false };
}
