/**
 * "New canvas": the paper kind with a preview each and, for pages, their
 * size, count, theme and orientation. The choices are remembered under
 * `qy.newCanvas` and start the dialog the next time. Opened by the window
 * event `qy:new-canvas`.
 */
import { useEffect, useState } from "react";
import { Dialog } from "../controls/Dialog";
import { Select } from "../controls/Select";
import {
  NEW_CANVAS_KEY,
  PAGE_SIZES,
  PAPER_KINDS,
  canvasSpecFor,
  paperHasTheme,
  readNewCanvasChoices,
  type NewCanvasChoices,
} from "../ink/newCanvas";
import { useDocumentStore } from "../shell/store";
import "../styles/canvas.css";

export const NEW_CANVAS_EVENT = "qy:new-canvas";

export function openNewCanvasDialog(): void {
  window.dispatchEvent(new Event(NEW_CANVAS_EVENT));
}

function storedChoices(): NewCanvasChoices {
  try {
    return readNewCanvasChoices(window.localStorage.getItem(NEW_CANVAS_KEY));
  } catch {
    return readNewCanvasChoices(null);
  }
}

type Theme = "light" | "dark" | "app";
const themeOf = (dark: NewCanvasChoices["dark"]): Theme =>
  dark === "app" ? "app" : dark ? "dark" : "light";

function NewCanvasForm({ onClose }: { readonly onClose: () => void }) {
  const [choices, setChoices] = useState(storedChoices);
  const change = (patch: Partial<NewCanvasChoices>) =>
    setChoices((old) => ({ ...old, ...patch }));
  const create = () => {
    try {
      window.localStorage.setItem(NEW_CANVAS_KEY, JSON.stringify(choices));
    } catch {
      // The choice is only not remembered.
    }
    useDocumentStore.getState().newCanvasTab(canvasSpecFor(choices));
    onClose();
  };
  const paged = choices.bg !== "infinite";
  return (
    <Dialog
      title="New canvas"
      className="qy-new-canvas"
      onClose={onClose}
      onSubmit={create}
      actions={
        <>
          <button type="submit" className="qy-btn qy-btn-primary" data-default>
            Create
          </button>
          <button type="button" className="qy-btn" onClick={onClose}>
            Cancel
          </button>
        </>
      }
    >
      <div className="qy-new-canvas-kinds" role="radiogroup" aria-label="Paper">
        {PAPER_KINDS.map((kind) => (
          <button
            key={kind.bg}
            type="button"
            role="radio"
            aria-checked={choices.bg === kind.bg}
            className="qy-new-canvas-kind"
            onClick={() => change({ bg: kind.bg })}
          >
            <span className={`qy-new-canvas-preview qy-canvas-${kind.bg}`} />
            <strong>{kind.label}</strong>
            <span className="qy-new-canvas-note">{kind.note}</span>
          </button>
        ))}
      </div>
      {paged && (
        <fieldset className="qy-new-canvas-options">
          <legend>Advanced options</legend>
          <span>Page size</span>
          <Select
            label="Page size"
            value={choices.size}
            options={PAGE_SIZES.map((size) => ({
              value: size.id,
              label: size.label,
            }))}
            onChange={(size) => change({ size })}
          />
          <label htmlFor="qy-new-canvas-pages">Page count</label>
          <input
            id="qy-new-canvas-pages"
            type="number"
            min={1}
            max={100}
            value={choices.pages}
            onChange={(event) => {
              const pages = Math.round(Number(event.target.value));
              if (Number.isFinite(pages))
                change({ pages: Math.min(100, Math.max(1, pages)) });
            }}
          />
          {paperHasTheme(choices.bg) && (
            <>
              <span>Theme</span>
              <Select<Theme>
                label="Theme"
                value={themeOf(choices.dark)}
                options={[
                  { value: "light", label: "Light" },
                  { value: "dark", label: "Dark" },
                  { value: "app", label: "App Theme" },
                ]}
                onChange={(theme) =>
                  change({ dark: theme === "app" ? "app" : theme === "dark" })
                }
              />
            </>
          )}
          <span>Orientation</span>
          <Select<"portrait" | "landscape">
            label="Orientation"
            value={choices.orientation}
            options={[
              { value: "portrait", label: "Portrait" },
              { value: "landscape", label: "Landscape" },
            ]}
            onChange={(orientation) => change({ orientation })}
          />
        </fieldset>
      )}
    </Dialog>
  );
}

export function NewCanvasDialog() {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const show = () => setOpen(true);
    window.addEventListener(NEW_CANVAS_EVENT, show);
    return () => window.removeEventListener(NEW_CANVAS_EVENT, show);
  }, []);
  return open ? <NewCanvasForm onClose={() => setOpen(false)} /> : null;
}
