/**
 * Compressing the written document: every stream without a filter is
 * deflated; streams that already carry a filter (the copied source pages'
 * own) are written exactly as they came.
 */
import { PDFName, PDFRawStream, type PDFContext } from "pdf-lib";
import { deflate } from "./deflate";

const FILTER = PDFName.of("Filter");
const DECODE_PARMS = PDFName.of("DecodeParms");
const FLATE = PDFName.of("FlateDecode");

export async function compressUnfiltered(context: PDFContext): Promise<void> {
  const work: Promise<void>[] = [];
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    if (!(object instanceof PDFRawStream) || object.dict.has(FILTER)) continue;
    work.push(
      deflate(object.contents).then((packed) => {
        const dict = object.dict.clone(context);
        dict.delete(DECODE_PARMS);
        dict.set(FILTER, FLATE);
        context.assign(ref, PDFRawStream.of(dict, packed));
      }),
    );
  }
  await Promise.all(work);
}

/** A new stream of already deflated bytes. */
export function flateStream(context: PDFContext, packed: Uint8Array) {
  return context.register(context.stream(packed, { Filter: "FlateDecode" }));
}
