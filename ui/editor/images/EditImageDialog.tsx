/**
 * "Edit Image": the path (with a Browse... button), alt text and title of the
 * image the toolbar's Edit tool was pressed on. OK rewrites that image's
 * Markdown, keeping its layout; both buttons give the focus back to the editor.
 */
import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { Dialog } from "../../controls/Dialog";
import { Icon } from "../../controls/icons";
import { TextField } from "../../controls/TextField";
import { openImageFileDialog } from "../../shell/host/bridge";
import { openSettings } from "../../settings/window/openSettings";
import { imageAt, replaceImage } from "./imageCommands";
import { EDIT_IMAGE_EVENT, type EditImageRequest } from "./imageController";
import type { ImageRecord } from "./imageMarkdown";
import { selectImage } from "./imageSelection";

function EditImageForm({
  request,
  record,
  onClose,
}: {
  request: EditImageRequest;
  record: ImageRecord;
  onClose: () => void;
}) {
  const [path, setPath] = useState(record.src);
  const [alt, setAlt] = useState(record.alt);
  const [title, setTitle] = useState(record.title);
  const pathInput = useRef<HTMLInputElement>(null);
  const { view, from } = request;

  const close = () => {
    onClose();
    requestAnimationFrame(() => view.focus());
  };

  const save = () => {
    const src = path.trim();
    if (src === "") return;
    const image = view.dom.isConnected ? imageAt(view.state, from) : null;
    if (image)
      view.dispatch({
        ...replaceImage(image, { ...image.record, src, alt, title }),
        effects: selectImage.of(from),
      });
    close();
  };

  const browse = async () => {
    const chosen = await openImageFileDialog();
    if (chosen) setPath(chosen.replace(/\\/g, "/"));
  };

  return (
    <Dialog
      title="Edit Image"
      className="qy-edit-image"
      onClose={close}
      onSubmit={save}
      initialFocus={() => pathInput.current?.focus()}
      actions={
        <>
          <button
            type="button"
            className="qy-btn qy-btn-icon qy-edit-image-settings"
            title="Image settings"
            aria-label="Image settings"
            onClick={() => {
              onClose();
              openSettings("Image");
            }}
          >
            <Icon name="settings" />
          </button>
          <button
            type="submit"
            className="qy-btn qy-btn-primary"
            data-default
            disabled={path.trim() === ""}
          >
            OK
          </button>
          <button type="button" className="qy-btn" onClick={close}>
            Cancel
          </button>
        </>
      }
    >
      <div className="qy-edit-image-path">
        <TextField
          label="Path"
          fieldId="qy-image-path"
          inputRef={pathInput}
          value={path}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => setPath(event.target.value)}
          onClear={() => setPath("")}
        />
        <button type="button" className="qy-btn" onClick={() => void browse()}>
          Browse...
        </button>
      </div>
      <div className="qy-edit-image-row">
        <TextField
          label="Alt"
          value={alt}
          onChange={(event) => setAlt(event.target.value)}
        />
        <TextField
          label="Title"
          value={title}
          onChange={(event) => setTitle(event.target.value)}
        />
      </div>
    </Dialog>
  );
}

/** Mounted once; opens for the window event sent by an image's Edit tool. */
export function EditImageDialog() {
  const [open, setOpen] = useState<{
    request: EditImageRequest;
    record: ImageRecord;
  } | null>(null);

  useEffect(() => {
    const show = (event: Event) => {
      const request = (event as CustomEvent<EditImageRequest>).detail;
      const image = imageAt(request.view.state, request.from);
      if (!image) return;
      flushSync(() => setOpen({ request, record: image.record }));
    };
    window.addEventListener(EDIT_IMAGE_EVENT, show);
    return () => window.removeEventListener(EDIT_IMAGE_EVENT, show);
  }, []);

  if (!open) return null;
  return (
    <EditImageForm
      request={open.request}
      record={open.record}
      onClose={() => setOpen(null)}
    />
  );
}
