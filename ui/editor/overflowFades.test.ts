import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { overflowFades } from "./overflowFades";

let view: EditorView | null = null;

afterEach(() => {
  view?.destroy();
  view = null;
});

const nextFrame = () =>
  new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** jsdom lays nothing out, so the scroller reports the metrics it is given. */
function scrollTo(
  scroller: HTMLElement,
  scrollLeft: number,
  scrollWidth: number,
) {
  Object.defineProperties(scroller, {
    scrollLeft: { value: scrollLeft, configurable: true, writable: true },
    scrollWidth: { value: scrollWidth, configurable: true },
    clientWidth: { value: 500, configurable: true },
  });
  scroller.dispatchEvent(new Event("scroll"));
}

const fades = (dom: HTMLElement) =>
  ["qy-fade-l", "qy-fade-r"].filter((name) => dom.classList.contains(name));

describe("horizontal-overflow fades", () => {
  it.each<[string, number, number, string[]]>([
    ["no overflow", 0, 500, []],
    ["overflow within the 1px slack", 0, 501, []],
    ["more to the right", 0, 502, ["qy-fade-r"]],
    ["scrolled to the far end", 2, 502, ["qy-fade-l"]],
    ["scrolled into the middle", 50, 600, ["qy-fade-l", "qy-fade-r"]],
  ])("%s", async (_name, scrollLeft, scrollWidth, expected) => {
    view = new EditorView({
      parent: document.body,
      state: EditorState.create({ doc: "text", extensions: overflowFades() }),
    });
    await nextFrame();
    // Start from the opposite state, so every row shows a change.
    scrollTo(view.scrollDOM, 60, 600);
    await nextFrame();
    scrollTo(view.scrollDOM, scrollLeft, scrollWidth);
    await nextFrame();
    expect(fades(view.dom)).toEqual(expected);
    // The editor rewrites its own classes on focus; the fades stay.
    view.focus();
    expect(fades(view.dom)).toEqual(expected);
  });
});
