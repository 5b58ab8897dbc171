/** The ink module: records, history, written forms, geometry and drawing. */
export * from "./types";
export * from "./model";
export * from "./parse";
export * from "./serialize";
export * from "./geometry";
export * from "./history";
export {
  draw,
  pathCacheBytes,
  PATH_CACHE_BYTES,
  type PathRecord,
} from "./draw";
export { pictureSize, PICTURE_MAX_SIDE, type PixelSize } from "./pictureSize";
export { strokePath, type StrokePath, type StrokeStyle } from "./penStyles";
export {
  chunkedStrokePath,
  newChunkCache,
  type ChunkCache,
  type ChunkedPath,
} from "./chunks";
export {
  adaptColor,
  paintItem,
  pictureFor,
  type InkAdaptation,
  type PagedGeometry,
} from "./paint";
export { WetInk, type WetLayer } from "./wetInk";
export * from "./sessionInkFiles";
