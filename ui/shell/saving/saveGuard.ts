/**
 * The check before every write and rename of a tab's file: a file that was
 * moved, deleted or replaced behind the program's back is never written over.
 */
import { probePath, type Probe, type ProbeHost } from "../documents/identity";
import type { TabRecord } from "../documents/tabRecord";

export const GUARD_MESSAGE =
  "The original file is missing or was replaced. Open its new path or use Save As to preserve this buffer.";

type GuardedTab = Pick<TabRecord, "fileIdentity" | "missing">;

/** Whether the probe shows the tab's file gone or replaced. */
export function guardRefuses(tab: GuardedTab, probe: Probe): boolean {
  if (!probe.exists) return true;
  const stored = tab.fileIdentity ?? null;
  if (stored !== null && probe.identity !== null && stored !== probe.identity)
    return true;
  return tab.missing === true && probe.identity !== stored;
}

/**
 * Probes the tab's file; on refusal calls `markMissing` and rejects with the
 * guard's message. Resolves with the probe's identity.
 */
export async function runSaveGuard(
  host: ProbeHost,
  tab: GuardedTab & { readonly path: string },
  markMissing: () => void,
): Promise<string | null> {
  const probe = await probePath(host, tab.path);
  if (guardRefuses(tab, probe)) {
    markMissing();
    throw new Error(GUARD_MESSAGE);
  }
  return probe.identity;
}
