/** Short notices at the bottom of the window, one at a time. */
import { useState } from "react";
import { create } from "zustand";
import "../styles/toast.css";

interface ToastState {
  readonly text: string;
  /** Bumped by every `showToast`, so that the same text shows again. */
  readonly n: number;
}

export const useToast = create<ToastState>()(() => ({ text: "", n: 0 }));

export function showToast(text: string): void {
  useToast.setState((state) => ({ text, n: state.n + 1 }));
}

/** Renders the latest toast until its animation has run. */
export function ToastLayer() {
  const { text, n } = useToast();
  const [finished, setFinished] = useState(0);
  if (n === 0 || finished === n) return null;
  return (
    <div
      // A new key restarts the animation for every toast.
      key={n}
      className="qy-toast"
      role="status"
      aria-live="polite"
      onAnimationEnd={() => setFinished(n)}
    >
      {text}
    </div>
  );
}
