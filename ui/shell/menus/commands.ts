/**
 * The menu commands that can carry a shortcut key: every item of the menu
 * trees that does something, named by its menu path. The menus show each
 * command's current key; the key matcher and the shortcut page use the list.
 */
import type { MenuItem } from "../../controls/menuItems";
import { currentKey, type ShortcutCommand } from "../../settings/shortcutKeys";
import * as act from "./menuActions";
import {
  buildMenu,
  MENU_TITLES,
  menuKind,
  type MenuContext,
  type MenuKind,
  type MenuTitle,
} from "./menuTrees";

/** A label as it appears in a command path: without a trailing "…". */
function pathPart(label: string): string {
  return label.endsWith("…") ? label.slice(0, -1) : label;
}

export function commandId(parts: readonly string[]): string {
  return parts.map(pathPart).join(" / ");
}

function isCommand(item: MenuItem): item is MenuItem & {
  label: string;
  action: () => void;
} {
  return !item.sep && !item.items && item.label !== undefined && !!item.action;
}

/** The items with each command's current key in place of its default (none when cleared). */
export function withCurrentKeys(
  title: MenuTitle,
  items: readonly MenuItem[],
): MenuItem[] {
  const walk = (list: readonly MenuItem[], parents: string[]): MenuItem[] =>
    list.map((item) => {
      if (item.items && item.label !== undefined)
        return { ...item, items: walk(item.items, [...parents, item.label]) };
      if (!isCommand(item)) return item;
      const key = currentKey(
        commandId([...parents, item.label]),
        item.shortcut ?? "",
      );
      const { shortcut: _default, ...rest } = item;
      return key ? { ...rest, shortcut: key } : rest;
    });
  return walk(items, [title]);
}

/** The commands of one menu, in menu order, with their default keys. */
export function commandsOf(
  title: MenuTitle,
  items: readonly MenuItem[],
): ShortcutCommand[] {
  const out: ShortcutCommand[] = [];
  const walk = (list: readonly MenuItem[], parents: string[]) => {
    for (const item of list) {
      if (item.items && item.label !== undefined)
        walk(item.items, [...parents, item.label]);
      else if (isCommand(item)) {
        const id = commandId([...parents, item.label]);
        out.push({
          id,
          label: pathPart(item.label),
          path: id,
          defaultKey: item.shortcut ?? "",
          action: item.action,
          disabled: item.disabled === true,
        });
      }
    }
  };
  walk(items, [title]);
  return out;
}

function command(
  id: string,
  defaultKey: string,
  action: () => void,
  disabled = false,
): ShortcutCommand {
  const label = id.split(" / ").pop() ?? id;
  return { id, label, path: id, defaultKey, action, disabled };
}

const TAB_COMMANDS: readonly ShortcutCommand[] = [
  command("File / New Tab Menu", "Ctrl+T", () =>
    window.dispatchEvent(new Event("qy-open-new-tab-menu")),
  ),
  command("View / Next Tab", "Ctrl+Tab", () => act.cycleTab(1)),
  command("View / Previous Tab", "Ctrl+Shift+Tab", () => act.cycleTab(-1)),
];

/** A tab of the given kind standing in for the active one. */
function contextFor(ctx: MenuContext, kind: MenuKind): MenuContext {
  const recentFiles: readonly string[] = [];
  if (menuKind(ctx.format) === kind) return { ...ctx, recentFiles };
  const format = kind === "text" ? "md" : kind;
  const lang = kind === "code" ? "javascript" : undefined;
  return { ...ctx, format, lang, recentFiles };
}

function kindCommands(ctx: MenuContext, kind: MenuKind): ShortcutCommand[] {
  const forKind = contextFor(ctx, kind);
  const commands = MENU_TITLES[kind].flatMap((title) =>
    commandsOf(title, buildMenu(title, forKind)),
  );
  const save = commands.findIndex((entry) => entry.id === "File / Save");
  const clear = command("File / Clear Recent Files", "", act.clearRecent);
  commands.splice(save < 0 ? commands.length : save, 0, clear);
  return commands;
}

function mergeById(
  lists: readonly (readonly ShortcutCommand[])[],
): ShortcutCommand[] {
  const seen = new Set<string>();
  const out: ShortcutCommand[] = [];
  for (const entry of lists.flat()) {
    if (seen.has(entry.id)) continue;
    seen.add(entry.id);
    out.push(entry);
  }
  return out;
}

/** Every command for the shortcut page: Markdown first, then code, then canvas. */
export function shortcutPageCommands(ctx: MenuContext): ShortcutCommand[] {
  return mergeById([
    kindCommands(ctx, "text"),
    kindCommands(ctx, "code"),
    kindCommands(ctx, "canvas"),
    TAB_COMMANDS,
  ]);
}

/** The commands keys are matched against: those of the active tab's kind. */
export function matchingCommands(ctx: MenuContext): ShortcutCommand[] {
  const kind = menuKind(ctx.format);
  return mergeById([
    kindCommands(ctx, kind === "pdfbuild" ? "text" : kind),
    TAB_COMMANDS,
  ]);
}
