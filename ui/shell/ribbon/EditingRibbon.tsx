/**
 * The toolbar below the ribbon: the Markdown ribbon for Markdown and text
 * tabs, the code ribbon for code tabs. Canvases and the PDF builder bring
 * their own toolbars.
 */
import { MarkupToolbar } from "../../canvas/MarkupToolbar";
import { useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useShallow } from "zustand/react/shallow";
import { Icon } from "../../controls/icons";
import { Menu, type MenuItem } from "../../controls/Menu";
import * as code from "../../editor/codeCommands";
import { codeWrapOn, subscribeCodeWrap } from "../../editor/codeWrap";
import { CODE_LANGUAGES, findCodeLanguage } from "../../editor/codeLanguages";
import { openFind } from "../find/findOpening";
import { useDocumentStore } from "../store";
import { LanguageIcon } from "../menus/LanguageIcon";
import * as act from "../menus/menuActions";
import { ToolStrip, type Tool } from "./ToolStrip";
import { useCaretFormat } from "./useCaretFormat";
import "../../styles/ribbon.css";

const LEVEL_NAMES = [
  "Body",
  "Title",
  "Subtitle",
  "Heading",
  "Subheading",
  "Section",
  "Subsection",
] as const;

/** A button that opens a list below it. */
function ListButton(props: {
  className: string;
  tooltip: string;
  label: string;
  text: string;
  disabled: boolean;
  items: () => MenuItem[];
  menuClass?: string;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <button
        ref={button}
        type="button"
        className={`${props.className}${at ? " active" : ""}`}
        title={props.tooltip}
        aria-label={props.label}
        aria-haspopup="menu"
        aria-expanded={at !== null}
        disabled={props.disabled}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => {
          const box = button.current?.getBoundingClientRect();
          setAt(at || !box ? null : { x: box.left, y: box.bottom });
        }}
      >
        {props.text}
        <Icon name="chevronDown" className="qy-list-arrow" />
      </button>
      {at && (
        <Menu
          items={props.items()}
          at={at}
          label={props.label}
          className={props.menuClass}
          owner={button}
          onClose={() => setAt(null)}
        />
      )}
    </>
  );
}

function MarkdownRibbon({ tabId }: { tabId: string | null }) {
  const format = useCaretFormat(tabId);
  const off = tabId === null;
  const tools = useMemo<Tool[]>(() => {
    const cmd = act.editorCommand;
    const tool = (
      id: string,
      tooltip: string,
      icon: Tool["icon"],
      action: Tool["action"],
      group: number,
      pressed?: boolean,
    ): Tool => ({
      id,
      tooltip,
      label: tooltip.replace(/ \(.*\)$/, ""),
      icon,
      action,
      group,
      disabled: off,
      ...(pressed !== undefined && { pressed }),
    });
    return [
      tool("bullets", "Bullet list", "bulletList", cmd("bulletList"), 0),
      tool("ordered", "Ordered list", "orderedList", cmd("orderedList"), 0),
      tool("bold", "Bold (Ctrl+B)", "bold", cmd("bold"), 1, format.bold),
      tool(
        "italic",
        "Italic (Ctrl+I)",
        "italic",
        cmd("italic"),
        1,
        format.italic,
      ),
      tool(
        "strike",
        "Strikethrough",
        "strikethrough",
        cmd("strike"),
        1,
        format.strike,
      ),
      tool("link", "Hyperlink (Ctrl+K)", "link", act.hyperlink, 2),
      tool("table", "Insert table", "table", act.pickTable, 2),
      tool("quote", "Blockquote", "quote", cmd("blockquote"), 2),
      tool(
        "code",
        "Inline code",
        "inlineCode",
        cmd("inlineCode"),
        3,
        format.code,
      ),
      tool("fence", "Code block", "codeBlock", cmd("codeBlock"), 3),
      tool("math", "Inline math", "inlineMath", cmd("inlineMath"), 4),
      tool(
        "mathBlock",
        "Math block (Ctrl+Shift+M)",
        "mathBlock",
        cmd("mathBlock"),
        4,
      ),
    ];
  }, [off, format]);
  const level = format.heading;
  return (
    <>
      <ListButton
        className="qy-ribbon-list qy-heading-btn"
        tooltip={`Paragraph style: ${LEVEL_NAMES[level] ?? "Body"}`}
        label="Paragraph style"
        text={`H${Math.max(1, level)}`}
        disabled={off}
        menuClass="qy-heading-menu"
        items={() =>
          LEVEL_NAMES.slice(1)
            .map((name, index) => ({
              label: name,
              checked: level === index + 1,
              action: () => act.heading(index + 1),
            }))
            .concat({
              label: "Body",
              checked: level === 0,
              action: () => act.heading(0),
            })
        }
      />
      <ToolStrip tools={tools} />
    </>
  );
}

function CodeRibbon({
  tabId,
  lang,
}: {
  tabId: string;
  lang: string | undefined;
}) {
  const language = findCodeLanguage(lang ?? "");
  const wrapOn = useSyncExternalStore(subscribeCodeWrap, codeWrapOn);
  const tools = useMemo<Tool[]>(() => {
    const tool = (
      id: string,
      tooltip: string,
      icon: Tool["icon"],
      group: number,
      action: () => void,
    ): Tool => ({
      id,
      tooltip,
      label: tooltip.replace(/ \(.*\)$/, ""),
      icon,
      group,
      disabled: false,
      action,
    });
    return [
      tool(
        "comment",
        "Toggle line comment (Ctrl+/)",
        "comment",
        0,
        code.toggleComment,
      ),
      tool("indent", "Indent (Tab)", "indent", 0, code.indent),
      tool("outdent", "Outdent (Shift+Tab)", "outdent", 0, code.outdent),
      tool("find", "Find (Ctrl+F)", "find", 1, () => openFind(false)),
      tool("replace", "Replace (Ctrl+H)", "replace", 1, () => openFind(true)),
      tool("line", "Go to line (Ctrl+G)", "goToLine", 1, code.gotoLine),
      {
        ...tool("wrap", "Word wrap (Alt+Z)", "wordWrap", 2, code.toggleWrap),
        pressed: wrapOn,
      },
      tool(
        "trim",
        "Trim trailing whitespace",
        "trimWhitespace",
        2,
        code.trimWhitespace,
      ),
      tool("fold", "Fold all (Ctrl+Alt+[)", "foldAll", 3, code.foldAll),
      tool("unfold", "Unfold all (Ctrl+Alt+])", "unfoldAll", 3, code.unfoldAll),
    ];
  }, [wrapOn]);
  return (
    <>
      <ListButton
        key={tabId}
        className="qy-ribbon-list"
        tooltip="Language"
        label="Language"
        text={language?.label ?? "Language"}
        disabled={false}
        items={() =>
          CODE_LANGUAGES.map((entry) => ({
            label: entry.label,
            icon: <LanguageIcon name={entry.id} />,
            checked: entry.id === language?.id,
            action: () => act.setLanguage(entry.id),
          }))
        }
      />
      <ToolStrip tools={tools} />
    </>
  );
}

export function EditingRibbon() {
  const collapsed = useDocumentStore((state) => state.ui.ribbonCollapsed);
  // Only the fields drawn here: typing changes the tab record, never these.
  const tab = useDocumentStore(
    useShallow((state) => {
      const active = state.tabs.find((entry) => entry.id === state.activeId);
      return { id: active?.id, format: active?.format, lang: active?.lang };
    }),
  );
  const format = tab.format ?? null;
  if (format === "pdfbuild") return null;
  if (format === "canvas")
    return (
      <div className="qy-editing-ribbon" hidden={collapsed} inert={collapsed}>
        {tab.id && <MarkupToolbar tabId={tab.id} />}
      </div>
    );
  return (
    <div
      className="qy-editing-ribbon"
      role="toolbar"
      aria-label="Editing ribbon"
      hidden={collapsed}
      inert={collapsed}
    >
      {format === "code" && tab.id ? (
        <CodeRibbon tabId={tab.id} lang={tab.lang} />
      ) : (
        <MarkdownRibbon tabId={tab.id ?? null} />
      )}
    </div>
  );
}
