/** The workspace store as a React hook. */
import { useSyncExternalStore } from "react";
import {
  subscribeWorkspace,
  workspace,
  type WorkspaceState,
} from "../../editor/wikilinks/workspace";

export function useWorkspace(): WorkspaceState {
  return useSyncExternalStore(subscribeWorkspace, workspace);
}
