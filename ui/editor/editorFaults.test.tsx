import { EditorState, StateEffect } from "@codemirror/state";
import { Decoration, EditorView, ViewPlugin } from "@codemirror/view";
import { cleanup, render, screen } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBoundary, PLAIN_NOTICE, TEXT_NOTICE } from "./EditorBoundary";
import { guardedDispatch, switchablePreview } from "./previewGuard";

const breakNow = StateEffect.define<null>();

/** A preview that, once told to, hands the view a replacement over a line break. */
const faultyPreview = ViewPlugin.fromClass(
  class {
    decorations = Decoration.none;
    update(update: {
      transactions: readonly { effects: readonly StateEffect<unknown>[] }[];
      state: EditorState;
    }) {
      if (
        update.transactions.some((tr) => tr.effects.some((e) => e.is(breakNow)))
      )
        this.decorations = Decoration.set(Decoration.replace({}).range(0, 3));
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

describe("a fault while the view applies the preview", () => {
  let view: EditorView | null = null;
  afterEach(() => view?.destroy());

  it("switches the preview off, keeps the change and logs", () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    view = new EditorView({
      parent: document.body,
      state: EditorState.create({
        doc: "a\nb",
        extensions: switchablePreview(faultyPreview),
      }),
      dispatchTransactions: guardedDispatch,
    });
    view.dispatch({
      changes: { from: 3, insert: "c" },
      effects: breakNow.of(null),
      userEvent: "input.type",
    });
    expect(view.state.doc.toString()).toBe("a\nbc");
    expect(view.plugin(faultyPreview)).toBeNull();
    expect(logged).toHaveBeenCalledWith(
      "livePreview: applying decorations failed, rendering plain",
      expect.any(Error),
    );
    view.dispatch({ changes: { from: 0, insert: "z" } });
    expect(view.contentDOM.textContent).toBe("za" + "bc");
  });
});

function Editor({ fails }: { fails: boolean }) {
  useEffect(() => {
    if (fails) throw new Error("injected");
  }, [fails]);
  return <div>editor</div>;
}

describe("the editor boundary", () => {
  afterEach(cleanup);

  it.each([
    [
      "the full editor fails",
      (plain: boolean) => !plain,
      PLAIN_NOTICE,
      "editor",
    ],
    ["the plain editor fails too", () => true, TEXT_NOTICE, "# Note"],
  ])(
    "when %s, shows the notice and what still works",
    (_, fails, notice, shown) => {
      vi.spyOn(console, "error").mockImplementation(() => {});
      render(
        <div>
          <EditorBoundary
            text="# Note"
            resetKey={1}
            render={(plain) => <Editor fails={fails(plain)} />}
          />
          <p>other tab</p>
        </div>,
      );
      expect(screen.getByRole("alert").textContent).toBe(notice);
      expect(screen.getByText(shown)).toBeTruthy();
      expect(screen.getByText("other tab")).toBeTruthy();
    },
  );

  it("tries the full editor again when the epoch changes", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let failing = true;
    const renderEditor = (plain: boolean) => (
      <Editor fails={failing && !plain} />
    );
    const { rerender } = render(
      <EditorBoundary text="" resetKey={1} render={renderEditor} />,
    );
    expect(screen.queryByRole("alert")).not.toBeNull();
    failing = false;
    rerender(<EditorBoundary text="" resetKey={2} render={renderEditor} />);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("editor")).toBeTruthy();
  });
});
