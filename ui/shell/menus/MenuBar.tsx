/**
 * The menus bar on the left of the ribbon: one title per menu of the active
 * tab's kind. The open menu is built when it opens and whenever a field it
 * depends on changes, never from a tab's text. Alt alone or F10 moves the
 * keyboard into the bar.
 */
import { useEffect, useMemo, useRef, useState } from "react";
import { Menu, type MenuItem } from "../../controls/Menu";
import { motionReduced } from "../../controls/motion";
import { focusActiveEditor } from "../../editor/activeEditor";
import { useCustomKeys } from "../../settings/shortcutKeys";
import { withCurrentKeys } from "./commands";
import { useMenuStoreFields, withEditorFields } from "./menuContext";
import { buildMenu, MENU_TITLES, menuKind, type MenuTitle } from "./menuTrees";

/** How long a closing menu stays for its fade. */
const CLOSE_MS = 83;

interface OpenMenu {
  readonly title: MenuTitle;
  readonly at: { x: number; y: number };
  readonly keyboard: boolean;
}

interface ClosingMenu extends OpenMenu {
  readonly items: readonly MenuItem[];
}

function titleButtons(bar: HTMLElement | null): HTMLButtonElement[] {
  return [...(bar?.querySelectorAll<HTMLButtonElement>(".qy-menu-top") ?? [])];
}

export function MenuBar() {
  const fields = useMenuStoreFields();
  const customKeys = useCustomKeys();
  const titles = MENU_TITLES[menuKind(fields.format)];
  const [open, setOpen] = useState<OpenMenu | null>(null);
  const [closing, setClosing] = useState<ClosingMenu | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(
    undefined,
  );

  const items = useMemo(
    () =>
      open &&
      withCurrentKeys(
        open.title,
        buildMenu(open.title, withEditorFields(fields)),
      ),
    // The custom keys are read inside `withCurrentKeys`; a change must rebuild.
    [open, fields, customKeys],
  );

  const openMenu = (title: MenuTitle, keyboard: boolean) => {
    const button = titleButtons(bar.current).find(
      (candidate) => candidate.dataset.title === title,
    );
    const box = button?.getBoundingClientRect();
    clearTimeout(closeTimer.current);
    setClosing(null);
    setOpen({
      title,
      at: { x: box?.left ?? 0, y: box?.bottom ?? 0 },
      keyboard,
    });
  };

  const close = () => {
    if (!open || !items) return;
    const shown: ClosingMenu = { ...open, items };
    setOpen(null);
    if (motionReduced()) return;
    setClosing(shown);
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setClosing(null), CLOSE_MS);
  };

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  // A change of tab kind can take the open menu away.
  useEffect(() => {
    if (open && !titles.includes(open.title)) setOpen(null);
  }, [open, titles]);

  // Alt pressed and released alone, or F10, puts the keyboard in the bar.
  useEffect(() => {
    let altAlone = false;
    const enterBar = () => titleButtons(bar.current)[0]?.focus();
    const onDown = (event: KeyboardEvent) => {
      altAlone = event.key === "Alt" && !event.ctrlKey && !event.shiftKey;
      if (
        event.key === "F10" &&
        !event.ctrlKey &&
        !event.altKey &&
        !event.shiftKey &&
        !event.defaultPrevented
      ) {
        event.preventDefault();
        enterBar();
      }
    };
    const onUp = (event: KeyboardEvent) => {
      if (event.key !== "Alt" || !altAlone) return;
      altAlone = false;
      event.preventDefault();
      enterBar();
    };
    const forget = () => (altAlone = false);
    window.addEventListener("keydown", onDown);
    window.addEventListener("keyup", onUp);
    window.addEventListener("mousedown", forget, true);
    return () => {
      window.removeEventListener("keydown", onDown);
      window.removeEventListener("keyup", onUp);
      window.removeEventListener("mousedown", forget, true);
    };
  }, []);

  const step = (from: MenuTitle, direction: -1 | 1): MenuTitle => {
    const at = titles.indexOf(from);
    return titles[(at + direction + titles.length) % titles.length] ?? from;
  };

  const onBarKey = (event: React.KeyboardEvent<HTMLDivElement>) => {
    if (open) return;
    const buttons = titleButtons(bar.current);
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    const title = titles[at];
    if (!title) return;
    let handled = true;
    if (event.key === "ArrowRight") buttons[(at + 1) % buttons.length]?.focus();
    else if (event.key === "ArrowLeft")
      buttons[(at - 1 + buttons.length) % buttons.length]?.focus();
    else if (["Enter", " ", "ArrowDown"].includes(event.key))
      openMenu(title, true);
    else if (event.key === "Escape") focusActiveEditor();
    else handled = false;
    if (handled) event.preventDefault();
  };

  const shown = open ?? closing;
  const shownItems = open ? items : closing?.items;
  return (
    <div
      className="qy-menus"
      role="menubar"
      aria-label="Menus"
      ref={bar}
      onKeyDown={onBarKey}
    >
      {titles.map((title) => (
        <button
          key={title}
          type="button"
          className={
            open?.title === title ? "qy-menu-top active" : "qy-menu-top"
          }
          role="menuitem"
          aria-haspopup="menu"
          aria-expanded={open?.title === title}
          data-title={title}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() =>
            open?.title === title ? close() : openMenu(title, false)
          }
          onMouseEnter={() => {
            if (open && open.title !== title) openMenu(title, false);
          }}
        >
          {title}
        </button>
      ))}
      {shown && shownItems && (
        <Menu
          key={shown.title}
          items={shownItems}
          at={shown.at}
          label={shown.title}
          closing={!open}
          keyboard={shown.keyboard}
          owner={bar}
          onClose={close}
          onSideKey={(direction) =>
            openMenu(step(shown.title, direction), true)
          }
        />
      )}
    </div>
  );
}
