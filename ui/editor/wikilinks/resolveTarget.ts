/**
 * Resolving a link target to a document path: a bare page name is looked up
 * among the workspace documents first; otherwise the target is a path against
 * the base folder, tried with each document extension.
 */
import { candidatePaths, isNetworkPath, slashes } from "./wikilinkPaths";
import {
  existenceOf,
  isWorkspaceFile,
  pageMatchIn,
  workspace,
  pageMatch,
} from "./workspace";

export interface ResolveContext {
  /** The workspace document a bare page name means, if any. */
  pageMatch(target: string, base: string | null): string | null;
  isWorkspaceFile(path: string): boolean;
  existence(path: string): boolean | "pending";
}

export const liveContext: ResolveContext = {
  pageMatch: (target, base) => pageMatch(target, base)?.path ?? null,
  isWorkspaceFile,
  existence: existenceOf,
};

/** A context over a fixed set of files whose existence is known. */
export function fixedContext(
  files: readonly { path: string; name: string }[],
  root: string | null,
  exists: (path: string) => boolean | "pending" = () => false,
): ResolveContext {
  const keys = new Set(files.map((file) => file.path.toLowerCase()));
  return {
    pageMatch: pageMatchIn(files, root),
    isWorkspaceFile: (path) => keys.has(slashes(path).toLowerCase()),
    existence: exists,
  };
}

export interface Resolution {
  /** The document the link opens; null when it resolves to nothing. */
  readonly path: string | null;
  readonly missing: boolean;
}

/** The folder a link of the document at `docFolder` is read against. */
export function baseFolder(docFolder: string | null): string | null {
  return docFolder ?? workspace().folder;
}

export function isBareName(target: string): boolean {
  return !slashes(target).includes("/");
}

export function resolveTarget(
  target: string,
  base: string | null,
  context: ResolveContext = liveContext,
): Resolution {
  if (isBareName(target) && !(base && isNetworkPath(base))) {
    const match = context.pageMatch(target, base);
    if (match) return { path: match, missing: false };
  }
  const candidates = candidatePaths(target, base);
  let pending: string | null = null;
  for (const candidate of candidates) {
    if (context.isWorkspaceFile(candidate))
      return { path: candidate, missing: false };
    const known = context.existence(candidate);
    if (known === true) return { path: candidate, missing: false };
    if (known === "pending" && pending === null) pending = candidate;
  }
  return pending === null
    ? { path: null, missing: true }
    : { path: pending, missing: false };
}
