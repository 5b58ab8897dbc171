/**
 * The progress bar and "saved" badge on a tab while and after it saves.
 * A manual save shows the bar at once and waits one painted frame so it is
 * seen; an autosave shows it only when it is slow enough to notice.
 */
import { motionReduced } from "../../controls/motion";

export const AUTOSAVE_SHOW_AFTER_MS = 150;
export const BAR_FINISH_MS = 450;
export const BADGE_SHOW_MS = 1800;
export const BADGE_HIDE_MS = 150;
const FRAME_WAIT_LIMIT_MS = 50;

type SavingMap = Readonly<Record<string, boolean>>;
type SavedMap = Readonly<Record<string, "show" | "hide">>;

export interface IndicatorStore {
  get(): { readonly savingTabs: SavingMap; readonly savedTabs: SavedMap };
  set(patch: { savingTabs?: SavingMap; savedTabs?: SavedMap }): void;
}

function without<T>(map: Readonly<Record<string, T>>, id: string) {
  const { [id]: _gone, ...rest } = map;
  return rest;
}

/** One animation frame and a zero timeout, so the bar is painted; never more than 50 ms. */
function paintedFrame(): Promise<void> {
  return new Promise<void>((resolve) => {
    const limit = setTimeout(resolve, FRAME_WAIT_LIMIT_MS);
    const after = () =>
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0);
    if (typeof requestAnimationFrame === "function")
      requestAnimationFrame(after);
    else after();
  });
}

/**
 * Runs `work` under the indicator. `work` resolves true on success and false
 * when it marks itself failed (cancelled, skipped by a check); a rejection is
 * a failure too and is passed on.
 */
export async function withSaveIndicator(
  store: IndicatorStore,
  id: string,
  manual: boolean,
  work: () => Promise<boolean>,
): Promise<boolean> {
  let shown = false;
  const show = () => {
    shown = true;
    store.set({ savingTabs: { ...store.get().savingTabs, [id]: true } });
  };
  let showTimer: ReturnType<typeof setTimeout> | undefined;
  if (manual) {
    show();
    await paintedFrame();
  } else {
    showTimer = setTimeout(show, AUTOSAVE_SHOW_AFTER_MS);
  }

  let ok = false;
  try {
    ok = await work();
    return ok;
  } finally {
    clearTimeout(showTimer);
    if (shown) finishBar(store, id, ok);
    if (ok && (manual || shown)) showBadge(store, id);
  }
}

function finishBar(store: IndicatorStore, id: string, ok: boolean) {
  if (!ok || motionReduced()) {
    store.set({ savingTabs: without(store.get().savingTabs, id) });
    return;
  }
  store.set({ savingTabs: { ...store.get().savingTabs, [id]: false } });
  setTimeout(() => {
    if (store.get().savingTabs[id] === false)
      store.set({ savingTabs: without(store.get().savingTabs, id) });
  }, BAR_FINISH_MS);
}

function showBadge(store: IndicatorStore, id: string) {
  store.set({ savedTabs: { ...store.get().savedTabs, [id]: "show" } });
  setTimeout(() => {
    if (store.get().savedTabs[id] !== "show") return;
    store.set({ savedTabs: { ...store.get().savedTabs, [id]: "hide" } });
    setTimeout(() => {
      if (store.get().savedTabs[id] === "hide")
        store.set({ savedTabs: without(store.get().savedTabs, id) });
    }, BADGE_HIDE_MS);
  }, BADGE_SHOW_MS);
}
