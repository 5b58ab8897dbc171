/**
 * Requests from editor extensions to the pop-ups that React draws: the table
 * picker and the block options menu. One listener each, set by the overlay.
 */
import type { EditorView } from "@codemirror/view";

export interface Anchor {
  readonly left: number;
  readonly top: number;
  readonly bottom: number;
}

export interface TablePickerRequest {
  readonly view: EditorView;
  readonly anchor: Anchor;
  /** The button that opened it: presses on it are not outside, and it is followed on resizes. */
  readonly trigger?: HTMLElement;
  /** Whether the size still fits what the opener would insert into. */
  readonly valid?: () => boolean;
  readonly insert: (rows: number, columns: number) => void;
}

export interface BlockMenuRequest {
  readonly view: EditorView;
  readonly at: { readonly x: number; readonly y: number };
}

type Listener<T> = ((request: T) => void) | null;

let pickerListener: Listener<TablePickerRequest> = null;
let blockMenuListener: Listener<BlockMenuRequest> = null;

export function onTablePicker(listener: Listener<TablePickerRequest>): void {
  pickerListener = listener;
}

export function onBlockMenu(listener: Listener<BlockMenuRequest>): void {
  blockMenuListener = listener;
}

export function openTablePicker(request: TablePickerRequest): void {
  pickerListener?.(request);
}

export function openBlockMenu(request: BlockMenuRequest): void {
  blockMenuListener?.(request);
}
