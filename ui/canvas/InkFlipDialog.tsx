/**
 * The question a canvas asks when the app theme turns between light and
 * dark while it shows ink: flip black and white ink to stay readable, or
 * keep it as it looked. The `inkFlip` setting answers for good when asked to.
 */
import { useEffect, useRef, useState } from "react";
import { Dialog } from "../controls/Dialog";
import {
  flipPrompt,
  followsTheme,
  themeSwitchStep,
  type InkAdaptValue,
} from "../ink/inkFlip";
import type { TabRecord } from "../shell/documents/tabRecord";
import { useDocumentStore } from "../shell/store";

interface Question {
  readonly tabId: string;
  readonly toDark: boolean;
  readonly keep: InkAdaptValue;
}

/** Watches the theme for the active canvas and asks, flips or keeps as the setting says. */
export function useInkFlip(
  tab: TabRecord,
  appDark: boolean,
  active: boolean,
  hasInk: boolean,
): readonly [Question | null, () => void] {
  const [question, setQuestion] = useState<Question | null>(null);
  const seen = useRef(appDark);
  useEffect(() => {
    if (seen.current === appDark) return;
    seen.current = appDark;
    const spec = tab.canvas;
    if (!active || !hasInk || !spec || !followsTheme(spec)) return;
    const store = useDocumentStore.getState();
    const step = themeSwitchStep(
      store.settings.inkFlip,
      spec.inkAdapt,
      appDark,
    );
    if (step.kind === "set") store.setInkAdapt(tab.id, step.value);
    else setQuestion({ tabId: tab.id, toDark: appDark, keep: step.keep });
  }, [appDark, active, hasInk, tab.id, tab.canvas]);
  return [question, () => setQuestion(null)];
}

export function InkFlipDialog({
  question,
  onDone,
}: {
  readonly question: Question;
  readonly onDone: () => void;
}) {
  const [remember, setRemember] = useState(false);
  const { title, text } = flipPrompt(question.toDark);
  const answer = (flip: boolean) => {
    const store = useDocumentStore.getState();
    store.setInkAdapt(question.tabId, flip ? true : question.keep);
    if (remember) store.setSettings({ inkFlip: flip ? "flip" : "keep" });
    onDone();
  };
  return (
    <Dialog
      title={title}
      className="qy-ink-flip"
      onClose={onDone}
      actions={
        <>
          <button
            type="button"
            className="qy-btn qy-btn-primary"
            data-default
            onClick={() => answer(true)}
          >
            Flip
          </button>
          <button
            type="button"
            className="qy-btn"
            onClick={() => answer(false)}
          >
            Keep
          </button>
        </>
      }
    >
      <p>{text}</p>
      <label>
        <input
          type="checkbox"
          checked={remember}
          onChange={(event) => setRemember(event.target.checked)}
        />{" "}
        Don&apos;t ask again
      </label>
    </Dialog>
  );
}
