/**
 * A row of tool buttons in groups that shows as many tools as fit and puts
 * the rest into a "More formatting options" pop-up. A hidden copy of the row
 * is measured once per set of tools; each resize then only compares widths.
 */
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { Icon, type IconName } from "../../controls/icons";
import { Menu, type MenuItem } from "../../controls/Menu";

export interface Tool {
  readonly id: string;
  /** Accessible name: the tooltip without its key in parentheses. */
  readonly label: string;
  readonly tooltip: string;
  readonly icon: IconName;
  /** `trigger` is the tool's button when it was pressed in the row. */
  readonly action: (trigger?: HTMLElement) => void;
  readonly disabled: boolean;
  /** Shown pressed (the format at the caret, word wrap). */
  readonly pressed?: boolean;
  /** Tools of one group sit together between thin lines. */
  readonly group: number;
}

/** Room kept free at the row's end so a resize never wraps it. */
const SLACK_PX = 20;

function ToolButton({ tool }: { tool: Tool }) {
  return (
    <button
      type="button"
      className={tool.pressed ? "qy-tool active" : "qy-tool"}
      title={tool.tooltip}
      aria-label={tool.label}
      aria-pressed={tool.pressed}
      disabled={tool.disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={(event) => tool.action(event.currentTarget)}
    >
      <Icon name={tool.icon} />
    </button>
  );
}

function toolsWithLines(tools: readonly Tool[]): ReactNode[] {
  return tools.flatMap((tool, index) => {
    const button = <ToolButton key={tool.id} tool={tool} />;
    const previous = tools[index - 1];
    return previous && previous.group !== tool.group
      ? [<span key={`${tool.id}-line`} className="qy-tool-line" />, button]
      : [button];
  });
}

function overflowItems(tools: readonly Tool[]): MenuItem[] {
  return tools.flatMap((tool, index) => {
    const item: MenuItem = {
      label: tool.label,
      icon: <Icon name={tool.icon} />,
      action: () => tool.action(),
      disabled: tool.disabled,
      ...(tool.pressed !== undefined && { checked: tool.pressed }),
    };
    const previous = tools[index - 1];
    return previous && previous.group !== tool.group
      ? [{ sep: true }, item]
      : [item];
  });
}

/** The right edge of each tool in the measuring row, in order. */
function measureEdges(row: HTMLElement): number[] {
  const start = row.getBoundingClientRect().left;
  return [...row.querySelectorAll<HTMLElement>(".qy-tool")].map(
    (button) => button.getBoundingClientRect().right - start,
  );
}

export function ToolStrip({ tools }: { tools: readonly Tool[] }) {
  const strip = useRef<HTMLDivElement>(null);
  const probe = useRef<HTMLDivElement>(null);
  const more = useRef<HTMLButtonElement>(null);
  const [count, setCount] = useState(tools.length);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const idKey = tools.map((tool) => tool.id).join(",");

  useLayoutEffect(() => {
    const element = strip.current;
    const row = probe.current;
    if (!element || !row) return;
    const edges = measureEdges(row);
    const moreWidth = 36;
    const fit = () => {
      const room = element.getBoundingClientRect().width - SLACK_PX;
      const all = edges.length;
      if ((edges[all - 1] ?? 0) <= room) return setCount(all);
      let shown = 0;
      while (shown < all && (edges[shown] ?? 0) + moreWidth <= room) shown += 1;
      setCount(shown);
    };
    fit();
    // Engines without size observation (the unit-test DOM) keep the first fit.
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, [idKey]);

  const hidden = tools.slice(count);
  // The pop-up closes once everything fits again.
  useEffect(() => {
    if (hidden.length === 0) setMenuAt(null);
  }, [hidden.length]);
  return (
    <div ref={strip} className="qy-toolstrip">
      <div className="qy-tools">{toolsWithLines(tools.slice(0, count))}</div>
      {hidden.length > 0 && (
        <button
          ref={more}
          type="button"
          className={menuAt ? "qy-tool active" : "qy-tool"}
          title="More formatting options"
          aria-label="More formatting options"
          aria-haspopup="menu"
          aria-expanded={menuAt !== null}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => {
            const box = more.current?.getBoundingClientRect();
            setMenuAt(menuAt || !box ? null : { x: box.left, y: box.bottom });
          }}
        >
          <Icon name="more" />
        </button>
      )}
      {menuAt && hidden.length > 0 && (
        <Menu
          items={overflowItems(hidden)}
          at={menuAt}
          label="More formatting options"
          owner={more}
          onClose={() => setMenuAt(null)}
        />
      )}
      <div
        ref={probe}
        className="qy-tools qy-tools-probe"
        aria-hidden="true"
        inert
      >
        {toolsWithLines(tools)}
      </div>
    </div>
  );
}
