/** The shortcut page: every menu command with its key, searchable by category and text. */
import { useContext, useMemo, useState } from "react";
import {
  currentKey,
  ShortcutCommandsContext,
  useCustomKeys,
  type ShortcutCommand,
} from "../shortcutKeys";
import { Select } from "../../controls/Select";
import { TextField } from "../../controls/TextField";
import { SetShortcutDialog } from "./SetShortcutDialog";

export function KeyCaps({ keyText }: { readonly keyText: string }) {
  if (keyText === "") return <span className="qy-key-unset">Not set</span>;
  return (
    <span className="qy-keycaps">
      {keyText.split("+").map((part, index) => (
        <kbd key={index} className="qy-keycap">
          {part}
        </kbd>
      ))}
    </span>
  );
}

function categoriesOf(commands: readonly ShortcutCommand[]): string[] {
  const seen = new Set<string>();
  for (const command of commands) seen.add(command.path.split(" / ")[0] ?? "");
  return ["All", ...seen];
}

export function ShortcutsPage() {
  const commandList = useContext(ShortcutCommandsContext);
  useCustomKeys();
  const commands = useMemo(() => commandList(), [commandList]);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState("All");
  const [editing, setEditing] = useState<ShortcutCommand | null>(null);
  const categories = useMemo(() => categoriesOf(commands), [commands]);
  const needle = search.trim().toLowerCase();
  const shown = commands.filter((command) => {
    if (category !== "All" && !command.path.startsWith(`${category} / `))
      return false;
    const key = currentKey(command.id, command.defaultKey);
    return `${command.label} ${command.path} ${key}`
      .toLowerCase()
      .includes(needle);
  });
  return (
    <div className="qy-shortcuts">
      <div className="qy-shortcut-tools">
        <TextField
          className="qy-shortcut-search"
          type="search"
          placeholder="Search"
          aria-label="Search shortcuts"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          onClear={() => setSearch("")}
        />
        <Select
          label="Category"
          value={category}
          options={categories.map((name) => ({ value: name, label: name }))}
          onChange={setCategory}
        />
      </div>
      <ul className="qy-shortcut-list">
        {shown.length === 0 && (
          <li className="qy-shortcut-empty">No shortcuts found</li>
        )}
        {shown.map((command) => (
          <li key={command.id} className="qy-shortcut-row">
            <span className="qy-shortcut-text">
              <span className="qy-shortcut-label">{command.label}</span>
              <span className="qy-shortcut-path">{command.path}</span>
            </span>
            <button
              type="button"
              className="qy-shortcut-edit"
              title="Edit shortcut"
              aria-label={`Edit ${command.path} shortcut`}
              onClick={() => setEditing(command)}
            >
              <KeyCaps keyText={currentKey(command.id, command.defaultKey)} />
            </button>
          </li>
        ))}
      </ul>
      {editing && (
        <SetShortcutDialog
          command={editing}
          commands={commands}
          onClose={() => setEditing(null)}
        />
      )}
    </div>
  );
}
