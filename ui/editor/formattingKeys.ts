/** The formatting keymap of Markdown and text editors. */
import type { KeyBinding } from "@codemirror/view";
import {
  blockquote,
  bulletList,
  clearFormat,
  decreaseHeading,
  increaseHeading,
  orderedList,
  taskList,
  toggleWrap,
} from "./formatCommands";
import {
  codeBlock,
  image,
  insertLink,
  mathBlock,
  paragraphAfter,
  paragraphBefore,
  table,
} from "./insertCommands";

/** Asks the user for an image file; null when cancelled. */
export type ImagePicker = () => Promise<string | null>;

export function formattingKeys(pickImage: ImagePicker): KeyBinding[] {
  return [
    { key: "Mod-b", run: toggleWrap("**") },
    { key: "Mod-i", run: toggleWrap("*") },
    { key: "Mod-u", run: toggleWrap("__") },
    { key: "Mod-Shift-x", run: taskList },
    { key: "Alt-Shift-5", run: toggleWrap("~~") },
    { key: "Mod-Shift-`", run: toggleWrap("`") },
    { key: "Mod-k", run: insertLink },
    {
      key: "Mod-Shift-i",
      run: (view) => {
        pickImage()
          .then((path) => {
            if (path !== null) image(path)(view);
          })
          .catch((error) => console.error("Failed to choose an image", error));
        return true;
      },
    },
    { key: "Mod-\\", run: clearFormat },
    { key: "Mod-Alt-=", run: increaseHeading },
    { key: "Mod-Alt--", run: decreaseHeading },
    { key: "Mod-Shift-t", run: table(3, 2) },
    { key: "Mod-Shift-k", run: codeBlock },
    { key: "Mod-Shift-m", run: mathBlock },
    { key: "Mod-Shift-q", run: blockquote },
    { key: "Mod-Shift-[", run: orderedList },
    { key: "Mod-Shift-]", run: bulletList },
    { key: "Mod-Shift-Enter", run: paragraphBefore },
    { key: "Mod-Enter", run: paragraphAfter },
  ];
}
