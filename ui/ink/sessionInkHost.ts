/** The host commands behind session-ink files and ink sidecars. */
import { invoke } from "../shell/host/transport";

/** Renames `<path>.tmp` over `path` in one step. */
export function commitSessionInk(path: string): Promise<null> {
  return invoke("commit_session_ink", { path });
}

export function removeInkSidecar(path: string): Promise<null> {
  return invoke("remove_ink_sidecar", { path });
}
