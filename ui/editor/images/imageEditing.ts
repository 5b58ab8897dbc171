/** Images and stickers in a Markdown editor: one extension for all of it. */
import type { Extension } from "@codemirror/state";
import { imageController } from "./imageController";
import { imageDocument, type ImageDocument } from "./imageWidget";
import { stickerLayer } from "./stickerLayer";
import "../../styles/images.css";

export function imageEditing(note: ImageDocument): Extension {
  return [imageDocument.of(note), imageController(), stickerLayer];
}
