/** The rough paper's texture tile as PNG bytes, drawn once per session from the screen's own picture. */
import tileUrl from "../../canvas/assets/roughPaper.svg";
import { ROUGH_TILE } from "./paper";

let tile: Promise<Uint8Array> | null = null;

async function drawTile(): Promise<Uint8Array> {
  const image = new Image();
  image.src = tileUrl;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = ROUGH_TILE;
  canvas.height = ROUGH_TILE;
  canvas.getContext("2d")!.drawImage(image, 0, 0, ROUGH_TILE, ROUGH_TILE);
  const blob = await new Promise<Blob | null>((resolve) =>
    canvas.toBlob(resolve, "image/png"),
  );
  if (!blob) throw new Error("The paper texture could not be drawn");
  return new Uint8Array(await blob.arrayBuffer());
}

/** The tile, or undefined when it cannot be drawn (then the page gets the paper's plain colour); a failure is tried again next time. */
export async function roughTile(): Promise<Uint8Array | undefined> {
  tile ??= drawTile();
  try {
    return await tile;
  } catch (error) {
    tile = null;
    console.error("Could not draw the rough paper for the PDF", error);
    return undefined;
  }
}
