/** Whether the split picker ("New split tab") is open in this window. */
import { create } from "zustand";

export const useSplitPicker = create<{ open: boolean }>()(() => ({
  open: false,
}));

export function openSplitPicker(): void {
  useSplitPicker.setState({ open: true });
}

export function closeSplitPicker(): void {
  useSplitPicker.setState({ open: false });
}
