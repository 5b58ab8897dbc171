/** Inserting picture files on a canvas: read, placed and committed one step each. */
import { inkId } from "../ink/model";
import type { PagedGeometry } from "../ink/paint";
import type { Rect } from "../ink/types";
import { useDocumentStore } from "../shell/store";
import { isPictureFile, placePicture, readPicture } from "./pictures";
import { useInkTools } from "./toolState";

export interface PictureTarget {
  /** Canvas point of the first picture. */
  readonly point: readonly [number, number];
  readonly visible: Rect;
  readonly pages: PagedGeometry | null;
  /** Offset of each further picture, right and down, in canvas units. */
  readonly step: number;
}

/** Inserts each picture file; the first unreadable one stops with "Could not read this image.". */
export async function insertPictures(
  files: readonly Blob[],
  tabId: string,
  target: PictureTarget,
): Promise<void> {
  let k = 0;
  for (const file of files) {
    const named = file as Blob & { name?: string };
    if (!isPictureFile({ type: file.type, name: named.name ?? "" })) continue;
    const picture = await readPicture(file);
    const [x, y] = target.point;
    const box = placePicture(
      picture.w,
      picture.h,
      x + k * target.step,
      y + k * target.step,
      target.visible,
      target.pages,
    );
    k++;
    const item = {
      id: inkId(),
      kind: "image" as const,
      src: picture.src,
      pts: [box.x, box.y, 0.5, box.x + box.w, box.y + box.h, 0.5],
      color: "#000000",
      size: 0,
      opacity: 1,
    };
    const store = useDocumentStore.getState();
    if (
      !store.inkCommit(tabId, {
        kind: "add",
        label: "Add picture",
        add: [item],
        del: [],
      })
    )
      continue;
    const tools = useInkTools.getState();
    tools.select(tabId, [item.id]);
    if (tools.tool !== "select") tools.setTool("select");
  }
}
