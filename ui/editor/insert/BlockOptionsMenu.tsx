/** The block options menu: duplicate, turn into, insert before or after, delete. */
import type { EditorView } from "@codemirror/view";
import { Menu, type MenuItem } from "../../controls/Menu";
import { activeEditor } from "../activeEditor";
import {
  blockAfter,
  blockBefore,
  deleteBlock,
  duplicateBlock,
  levelName,
  turnInto,
  type Block,
  type BlockTarget,
} from "./blocks";
import { rememberedBlock, runOnRememberedBlock } from "./blockMarker";
import type { BlockMenuRequest } from "./insertRequests";

type Action = Parameters<typeof runOnRememberedBlock>[1];

const LISTS = [
  ["Ordered list", "ordered"],
  ["Bullets", "bullets"],
  ["Task list", "task"],
] as const;

export function blockMenuItems(
  view: EditorView,
  block: Block | null,
): MenuItem[] {
  const run = (action: Action) => () => {
    if (activeEditor() === view) runOnRememberedBlock(view, action);
  };
  const into = (target: BlockTarget) =>
    run((state, remembered) => turnInto(state, remembered, target));
  return [
    { label: "Duplicate", action: run(duplicateBlock) },
    { sep: true },
    {
      label: "Turn into",
      items: [
        {
          label: "Body",
          checked: block?.kind === "paragraph",
          action: into("body"),
        },
        {
          label: "Headings",
          items: [1, 2, 3, 4, 5, 6].map((level) => ({
            label: levelName(level),
            checked: block?.kind === "heading" && block.level === level,
            action: into({ heading: level }),
          })),
        },
        {
          label: "Lists",
          items: LISTS.map(([label, list]) => ({
            label,
            checked: block?.kind === list,
            action: into({ list }),
          })),
        },
      ],
    },
    {
      label: "Insert",
      items: [
        { label: "Before", action: run(blockBefore) },
        { label: "After", action: run(blockAfter) },
      ],
    },
    { sep: true },
    { label: "Delete", action: run(deleteBlock) },
  ];
}

export function BlockOptionsMenu(props: {
  readonly request: BlockMenuRequest;
  readonly onClose: () => void;
}) {
  const { view, at } = props.request;
  return (
    <Menu
      className="qy-block-menu"
      label="Block options"
      items={blockMenuItems(
        view,
        view.state.field(rememberedBlock, false) ?? null,
      )}
      at={at}
      flip
      onClose={() => {
        props.onClose();
        view.focus();
      }}
    />
  );
}
