/** The one item shape of every pop-up menu, and the rules read off a list of items. */
import type { ReactNode } from "react";

export interface MenuItem {
  readonly label?: string;
  /** Key text shown at the right; display only. */
  readonly shortcut?: string;
  /** What a click does; the menu closes first. */
  readonly action?: () => void;
  readonly disabled?: boolean;
  /** true or false draws a check column; absent draws none. */
  readonly checked?: boolean;
  readonly icon?: ReactNode;
  readonly iconShadow?: boolean;
  readonly items?: readonly MenuItem[];
  readonly sep?: boolean;
}

/** No separator at the start, none after another, none at the end; submenus too. */
export function cleanSeparators(items: readonly MenuItem[]): MenuItem[] {
  const out: MenuItem[] = [];
  for (const item of items) {
    if (item.sep) {
      if (out.length > 0 && !out[out.length - 1]?.sep) out.push(item);
      continue;
    }
    out.push(
      item.items ? { ...item, items: cleanSeparators(item.items) } : item,
    );
  }
  while (out.length > 0 && out[out.length - 1]?.sep) out.pop();
  return out;
}

export function isEnabled(item: MenuItem): boolean {
  return !item.sep && !item.disabled;
}

/** The access digit of each item: enabled items get 1 to 9, then 0; the rest none. */
export function accessDigits(items: readonly MenuItem[]): (string | null)[] {
  let count = 0;
  return items.map((item) => {
    if (!isEnabled(item) || count >= 10) return null;
    count += 1;
    return String(count % 10);
  });
}

/** The index of the enabled item that `digit` names, or -1. */
export function itemForDigit(
  items: readonly MenuItem[],
  digit: string,
): number {
  return accessDigits(items).indexOf(digit);
}
