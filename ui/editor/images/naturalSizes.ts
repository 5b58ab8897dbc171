/**
 * The natural sizes of image sources, shared by every editor so that heights
 * can be estimated before the pictures load. Unknown sources load in the
 * background, a few at a time; a source that failed is left alone for a while.
 */

export interface NaturalSize {
  readonly width: number;
  readonly height: number;
}

const MAX_ENTRIES = 2000;
const PARALLEL_LOADS = 24;
const RETRY_AFTER_MS = 30_000;

const sizes = new Map<string, NaturalSize>();
const failedAt = new Map<string, number>();
const queued: string[] = [];
const loading = new Set<string>();
const listeners = new Set<() => void>();

/** Stores a size; the oldest entry goes when the cache is full. */
export function rememberSize(url: string, size: NaturalSize): void {
  if (!(size.width > 0 && size.height > 0)) return;
  if (sizes.has(url)) sizes.delete(url);
  else if (sizes.size >= MAX_ENTRIES) {
    const oldest = sizes.keys().next().value;
    if (oldest !== undefined) sizes.delete(oldest);
  }
  sizes.set(url, size);
  failedAt.delete(url);
}

/** The cached size of `url`; an unknown source is queued for loading. */
export function naturalSize(url: string): NaturalSize | null {
  const known = sizes.get(url);
  if (known) return known;
  requestSize(url);
  return null;
}

function requestSize(url: string) {
  if (loading.has(url) || queued.includes(url)) return;
  const failed = failedAt.get(url);
  if (failed !== undefined && Date.now() - failed < RETRY_AFTER_MS) return;
  queued.push(url);
  pump();
}

function pump() {
  while (loading.size < PARALLEL_LOADS && queued.length > 0) {
    const url = queued.shift()!;
    loading.add(url);
    const probe = new Image();
    const done = (size: NaturalSize | null) => {
      loading.delete(url);
      if (size) {
        rememberSize(url, size);
        for (const listener of listeners) listener();
      } else failedAt.set(url, Date.now());
      pump();
    };
    probe.onload = () =>
      done({ width: probe.naturalWidth, height: probe.naturalHeight });
    probe.onerror = () => done(null);
    probe.src = url;
  }
}

/** Calls `listener` whenever a size arrives; returns the unsubscribe function. */
export function onSizesChanged(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
