/**
 * Horizontal-overflow fades: the editor root carries `qy-fade-l` while the
 * scroller can scroll left and `qy-fade-r` while it can scroll right, so the
 * stylesheet can fade the clipped edge.
 */
import { StateEffect, StateField, type Extension } from "@codemirror/state";
import { EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";

export interface OverflowSides {
  readonly left: boolean;
  readonly right: boolean;
}

/** Less than this is rounding, not overflow. */
const SLACK_PX = 1;

export function overflowSides(scroller: {
  scrollLeft: number;
  scrollWidth: number;
  clientWidth: number;
}): OverflowSides {
  const { scrollLeft, scrollWidth, clientWidth } = scroller;
  return {
    left: scrollLeft > SLACK_PX,
    right: scrollWidth - clientWidth - scrollLeft > SLACK_PX,
  };
}

const setSides = StateEffect.define<OverflowSides>();

function fadeClasses({ left, right }: OverflowSides): Record<string, string> {
  const classes = [left && "qy-fade-l", right && "qy-fade-r"].filter(
    (name): name is string => typeof name === "string",
  );
  return classes.length > 0 ? { class: classes.join(" ") } : {};
}

const sidesField = StateField.define<OverflowSides>({
  create: () => ({ left: false, right: false }),
  update(sides, tr) {
    for (const effect of tr.effects)
      if (effect.is(setSides)) return effect.value;
    return sides;
  },
  provide: (field) => EditorView.editorAttributes.from(field, fadeClasses),
});

/** Measures once per frame after a scroll, a resize or a geometry change. */
const fadesPlugin = ViewPlugin.fromClass(
  class {
    frame = -1;
    readonly schedule = () => {
      if (this.frame >= 0) return;
      this.frame = requestAnimationFrame(() => {
        this.frame = -1;
        const next = overflowSides(this.view.scrollDOM);
        const shown = this.view.state.field(sidesField);
        if (next.left !== shown.left || next.right !== shown.right)
          this.view.dispatch({ effects: setSides.of(next) });
      });
    };

    constructor(readonly view: EditorView) {
      view.scrollDOM.addEventListener("scroll", this.schedule, {
        passive: true,
      });
      window.addEventListener("resize", this.schedule);
      this.schedule();
    }

    update(update: ViewUpdate) {
      if (update.geometryChanged) this.schedule();
    }

    destroy() {
      cancelAnimationFrame(this.frame);
      this.view.scrollDOM.removeEventListener("scroll", this.schedule);
      window.removeEventListener("resize", this.schedule);
    }
  },
);

export function overflowFades(): Extension {
  return [sidesField, fadesPlugin];
}
