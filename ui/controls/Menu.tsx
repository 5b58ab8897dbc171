/**
 * The pop-up menu every menu of the UI uses: the menus bar, the editor's
 * right-click menu and the toolbars' lists. Submenus open on hover with an
 * intent delay, so the pointer can cross other rows on its way into an open
 * submenu; digits, arrows, Home/End, Enter and Escape work from the keyboard.
 */
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useReducer,
  useRef,
  type ReactNode,
  type RefObject,
} from "react";
import { createPortal } from "react-dom";
import { Icon } from "./icons";
import {
  accessDigits,
  cleanSeparators,
  itemForDigit,
  type MenuItem,
} from "./menuItems";
import "../styles/menu.css";

export type { MenuItem } from "./menuItems";

/** Hover on a submenu row opens it after this long. */
const OPEN_DELAY_MS = 200;
/** A switch away from an open submenu waits this long while the pointer heads into it. */
const INTENT_DELAY_MS = 300;
/** Menus stay this far inside the window. */
const EDGE_PX = 8;
/** A submenu's top sits this far above its row. */
const SUBMENU_LIFT_PX = 6;

export interface MenuProps {
  readonly items: readonly MenuItem[];
  /** The menu's top-left corner, or the pointer for `flip` menus. */
  readonly at: { readonly x: number; readonly y: number };
  /** Open to the left of or above `at` when the menu would cross the window edge. */
  readonly flip?: boolean;
  readonly onClose: () => void;
  /** Number the top level's items too (submenus always are). */
  readonly digits?: boolean;
  /** Shown while the menu plays its closing animation; it takes no input then. */
  readonly closing?: boolean;
  readonly className?: string;
  readonly label?: string;
  /** Content above the first item (the right-click menu's format buttons). */
  readonly header?: ReactNode;
  /** Left or Right with nothing to open or close: the menus bar moves along. */
  readonly onSideKey?: (direction: -1 | 1) => void;
  /** Presses inside this element do not count as outside the menu. */
  readonly owner?: RefObject<HTMLElement | null>;
  /** Opened from the keyboard: the first item starts highlighted. */
  readonly keyboard?: boolean;
}

interface Point {
  readonly x: number;
  readonly y: number;
}

function isTextTarget(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLElement &&
    (target.isContentEditable ||
      ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName))
  );
}

function firstSelectable(items: readonly MenuItem[], from = 0, step = 1) {
  for (let i = from; i >= 0 && i < items.length; i += step)
    if (!items[i]?.sep) return i;
  return -1;
}

function insideTriangle(p: Point, a: Point, b: Point, c: Point): boolean {
  const side = (u: Point, v: Point, w: Point) =>
    (u.x - w.x) * (v.y - w.y) - (v.x - w.x) * (u.y - w.y);
  const d1 = side(p, a, b);
  const d2 = side(p, b, c);
  const d3 = side(p, c, a);
  const negative = d1 < 0 || d2 < 0 || d3 < 0;
  const positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

function clamp(value: number, size: number, limit: number): number {
  return Math.max(EDGE_PX, Math.min(value, limit - EDGE_PX - size));
}

interface PanelProps {
  readonly items: readonly MenuItem[];
  readonly depth: number;
  readonly highlighted: number;
  readonly openIndex: number | undefined;
  readonly showDigits: boolean;
  readonly closing: boolean;
  readonly className: string;
  readonly label: string | undefined;
  readonly header: ReactNode;
  readonly place: (panel: HTMLElement) => void;
  readonly onRowEnter: (depth: number, index: number) => void;
  readonly onRowLeave: (depth: number, index: number) => void;
  readonly onPanelEnter: (depth: number) => void;
  readonly onActivate: (depth: number, index: number) => void;
  readonly panelRef: (depth: number, panel: HTMLElement | null) => void;
}

function MenuPanel(props: PanelProps) {
  const { items, depth, highlighted, openIndex, showDigits } = props;
  const element = useRef<HTMLDivElement | null>(null);
  const { place, panelRef } = props;
  useLayoutEffect(() => {
    if (element.current) place(element.current);
  });
  const digits = useMemo(
    () => (showDigits ? accessDigits(items) : []),
    [items, showDigits],
  );
  const hasIcons = items.some((item) => item.icon !== undefined);
  const hasChecks = items.some((item) => item.checked !== undefined);
  const classes = ["qy-menu", props.className];
  if (hasChecks && !hasIcons) classes.push("has-checks");
  if (props.closing) classes.push("qy-closing");
  return (
    <div
      ref={(node) => {
        element.current = node;
        panelRef(depth, node);
      }}
      className={classes.join(" ")}
      role="menu"
      aria-label={props.label}
      tabIndex={-1}
      data-depth={depth}
      onMouseEnter={() => props.onPanelEnter(depth)}
      onContextMenu={(event) => event.preventDefault()}
    >
      {depth === 0 && props.header}
      {items.map((item, index) => {
        if (item.sep)
          return <div key={index} className="qy-menu-sep" role="separator" />;
        const check =
          item.checked === undefined ? null : (
            <span className="qy-menu-check">
              {item.checked && <Icon name="check" />}
            </span>
          );
        const key = item.shortcut || digits[index] || "";
        const classNames = ["qy-menu-item"];
        if (index === highlighted) classNames.push("highlighted");
        if (index === openIndex) classNames.push("open");
        return (
          <div
            key={index}
            className={classNames.join(" ")}
            role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
            aria-checked={item.checked}
            aria-disabled={item.disabled || undefined}
            aria-haspopup={item.items ? "menu" : undefined}
            aria-expanded={item.items ? index === openIndex : undefined}
            data-index={index}
            onMouseEnter={() => props.onRowEnter(depth, index)}
            onMouseLeave={() => props.onRowLeave(depth, index)}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => props.onActivate(depth, index)}
          >
            {hasChecks && !hasIcons && check}
            {hasIcons && (
              <span
                className={
                  item.iconShadow
                    ? "qy-menu-icon qy-icon-shadow"
                    : "qy-menu-icon"
                }
              >
                {item.icon}
              </span>
            )}
            <span className="qy-menu-label">{item.label}</span>
            {hasIcons && check}
            <span className="qy-menu-key">{item.items ? "" : key}</span>
            {item.items && (
              <Icon name="chevronRight" className="qy-menu-arrow" />
            )}
          </div>
        );
      })}
    </div>
  );
}

interface MenuState {
  /** The open submenu row of each level. */
  path: number[];
  /** The highlighted row of each level, -1 for none. */
  highlight: number[];
}

export function Menu(props: MenuProps) {
  const { onClose, closing = false } = props;
  const items = useMemo(() => cleanSeparators(props.items), [props.items]);
  const state = useRef<MenuState>({
    path: [],
    highlight: [props.keyboard ? firstSelectable(items) : -1],
  });
  const [, render] = useReducer((n: number) => n + 1, 0);
  const panels = useRef<(HTMLElement | null)[]>([]);
  const pending = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const pointer = useRef<Point[]>([]);
  const leftAt = useRef<Point | null>(null);
  const latest = useRef(props);
  latest.current = props;

  const levels: (readonly MenuItem[])[] = [items];
  for (const index of state.current.path) {
    const sub = levels[levels.length - 1]?.[index]?.items;
    if (!sub) break;
    levels.push(sub);
  }

  const update = useCallback((path: number[], highlight: number[]) => {
    state.current = { path, highlight };
    render();
  }, []);

  const cancelPending = () => {
    clearTimeout(pending.current);
    pending.current = undefined;
  };

  const openAt = (depth: number, index: number | null, fromKeys: boolean) => {
    const { path, highlight } = state.current;
    const nextPath = path.slice(0, depth);
    const nextHighlight = highlight.slice(0, depth + 1);
    if (index !== null) {
      nextPath.push(index);
      nextHighlight[depth] = index;
      const sub = levels[depth]?.[index]?.items ?? [];
      nextHighlight.push(fromKeys ? firstSelectable(sub) : -1);
    }
    leftAt.current = null;
    update(nextPath, nextHighlight);
  };

  const activate = (depth: number, index: number, fromKeys = false) => {
    if (closing) return;
    const item = levels[depth]?.[index];
    if (!item || item.sep || item.disabled) return;
    cancelPending();
    if (item.items) {
      openAt(depth, index, fromKeys);
      return;
    }
    onClose();
    item.action?.();
  };

  const towardsSubmenu = (depth: number): boolean => {
    const sub = panels.current[depth + 1]?.getBoundingClientRect();
    const trail = pointer.current;
    const now = trail[trail.length - 1];
    const origin = leftAt.current ?? trail[0];
    if (!sub || !now || !origin) return false;
    const edge = sub.left >= origin.x ? sub.left : sub.right;
    return insideTriangle(
      now,
      origin,
      { x: edge, y: sub.top },
      { x: edge, y: sub.bottom },
    );
  };

  const onRowEnter = (depth: number, index: number) => {
    if (closing) return;
    const { path, highlight } = state.current;
    const nextHighlight = highlight.slice();
    nextHighlight[depth] = index;
    update(path, nextHighlight);
    const open = path[depth];
    cancelPending();
    if (open === index) return;
    const item = levels[depth]?.[index];
    const hasSub = Boolean(item?.items && !item.disabled);
    const apply = () => openAt(depth, hasSub ? index : null, false);
    if (open === undefined) {
      if (hasSub) pending.current = setTimeout(apply, OPEN_DELAY_MS);
    } else if (towardsSubmenu(depth)) {
      pending.current = setTimeout(apply, INTENT_DELAY_MS);
    } else if (hasSub) {
      pending.current = setTimeout(apply, OPEN_DELAY_MS);
    } else {
      apply();
    }
  };

  const onRowLeave = (depth: number, index: number) => {
    if (state.current.path[depth] !== index) return;
    const trail = pointer.current;
    leftAt.current = trail[trail.length - 1] ?? null;
  };

  const onPanelEnter = (depth: number) => {
    if (depth > 0) cancelPending();
  };

  const keyState = useRef({ activate, openAt, levels });
  keyState.current = { activate, openAt, levels };

  useEffect(() => {
    if (closing) return;
    const previous = document.activeElement as HTMLElement | null;
    panels.current[0]?.focus({ preventScroll: true });
    const onKey = (event: KeyboardEvent) => {
      const { activate, openAt, levels } = keyState.current;
      const { path, highlight } = state.current;
      const depth = path.length;
      const list = levels[depth] ?? [];
      const current = highlight[depth] ?? -1;
      const move = (index: number) => {
        if (index < 0) return;
        const next = highlight.slice();
        next[depth] = index;
        update(path, next);
      };
      const plain =
        !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey;
      let handled = true;
      switch (event.key) {
        case "ArrowDown":
          move(
            firstSelectable(list, current + 1) >= 0
              ? firstSelectable(list, current + 1)
              : firstSelectable(list),
          );
          break;
        case "ArrowUp":
          move(
            current > 0 && firstSelectable(list, current - 1, -1) >= 0
              ? firstSelectable(list, current - 1, -1)
              : firstSelectable(list, list.length - 1, -1),
          );
          break;
        case "Home":
          move(firstSelectable(list));
          break;
        case "End":
          move(firstSelectable(list, list.length - 1, -1));
          break;
        case "Enter":
        case " ":
          if (current >= 0) activate(depth, current, true);
          break;
        case "ArrowRight":
          if (current >= 0 && list[current]?.items && !list[current]?.disabled)
            activate(depth, current, true);
          else latest.current.onSideKey?.(1);
          break;
        case "ArrowLeft":
          if (depth > 0) openAt(depth - 1, null, true);
          else latest.current.onSideKey?.(-1);
          break;
        case "Escape":
          if (depth > 0) openAt(depth - 1, null, true);
          else latest.current.onClose();
          break;
        case "Tab":
          latest.current.onClose();
          break;
        default:
          handled = false;
      }
      if (
        !handled &&
        plain &&
        /^\d$/.test(event.key) &&
        !isTextTarget(event.target) &&
        (depth > 0 || latest.current.digits)
      ) {
        handled = true;
        const index = itemForDigit(list, event.key);
        if (index >= 0) activate(depth, index, true);
      }
      if (handled) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const inside = (target: EventTarget | null) =>
      target instanceof Node &&
      (panels.current.some((panel) => panel?.contains(target)) ||
        latest.current.owner?.current?.contains(target) === true);
    const onPress = (event: MouseEvent) => {
      if (!inside(event.target)) latest.current.onClose();
    };
    const onMove = (event: MouseEvent) => {
      const trail = pointer.current;
      trail.push({ x: event.clientX, y: event.clientY });
      if (trail.length > 3) trail.shift();
    };
    const onLeaveWindow = () => latest.current.onClose();
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("mousemove", onMove, true);
    window.addEventListener("blur", onLeaveWindow);
    window.addEventListener("resize", onLeaveWindow);
    return () => {
      clearTimeout(pending.current);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("mousemove", onMove, true);
      window.removeEventListener("blur", onLeaveWindow);
      window.removeEventListener("resize", onLeaveWindow);
      // Focus goes back where it was unless the action moved it elsewhere.
      const active = document.activeElement;
      if (
        previous?.isConnected &&
        (active === null ||
          active === document.body ||
          panels.current.some((panel) => panel?.contains(active)))
      )
        previous.focus({ preventScroll: true });
    };
  }, [closing, update]);

  const placeRoot = (panel: HTMLElement) => {
    const { at, flip } = latest.current;
    const { width, height } = panel.getBoundingClientRect();
    let { x, y } = at;
    if (flip && x + width > window.innerWidth - EDGE_PX) x -= width;
    if (flip && y + height > window.innerHeight - EDGE_PX) y -= height;
    panel.style.left = `${clamp(x, width, window.innerWidth)}px`;
    panel.style.top = `${clamp(y, height, window.innerHeight)}px`;
  };

  const placeSub = (depth: number) => (panel: HTMLElement) => {
    const parent = panels.current[depth - 1];
    const row = parent?.querySelector<HTMLElement>(
      `[data-index="${state.current.path[depth - 1]}"]`,
    );
    if (!parent || !row) return;
    const rowBox = row.getBoundingClientRect();
    const parentBox = parent.getBoundingClientRect();
    const { width, height } = panel.getBoundingClientRect();
    let left = parentBox.right;
    if (left + width > window.innerWidth - EDGE_PX)
      left = parentBox.left - width;
    panel.style.left = `${Math.max(EDGE_PX, left)}px`;
    panel.style.top = `${clamp(rowBox.top - SUBMENU_LIFT_PX, height, window.innerHeight)}px`;
  };

  const panelRef = useCallback((depth: number, panel: HTMLElement | null) => {
    panels.current[depth] = panel;
  }, []);

  const className = props.className ?? "";
  return createPortal(
    <div className="qy-menu-layer">
      {levels.map((list, depth) => (
        <MenuPanel
          key={depth}
          items={list}
          depth={depth}
          highlighted={state.current.highlight[depth] ?? -1}
          openIndex={state.current.path[depth]}
          showDigits={depth > 0 || props.digits === true}
          closing={closing}
          className={className}
          label={depth === 0 ? props.label : undefined}
          header={props.header}
          place={depth === 0 ? placeRoot : placeSub(depth)}
          onRowEnter={onRowEnter}
          onRowLeave={onRowLeave}
          onPanelEnter={onPanelEnter}
          onActivate={activate}
          panelRef={panelRef}
        />
      ))}
    </div>,
    document.body,
  );
}
