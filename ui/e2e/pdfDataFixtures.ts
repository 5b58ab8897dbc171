/**
 * PDFs that PDF.js can only draw with the data files shipped beside it: text
 * in a Japanese font that is not embedded and is addressed through a
 * predefined character map, and a JPEG 2000 picture.
 */
import { PDFDocument, PDFHexString, PDFName, PDFString } from "pdf-lib";

/** The text shown on the character-map page. */
export const JAPANESE_TEXT = "日本語";

/** An 8 x 8 red picture as a JPEG 2000 code stream (made with OpenJPEG). */
const RED_J2K =
  "/0//UQAvAAAAAAAIAAAACAAAAAAAAAAAAAAACAAAAAgAAAAAAAAAAAADDwEBDwEBDwEB/1IADAAAAAEBAwQEAAH/XAANQICIiJCIiJCIiJD/ZAAlAAFDcmVhdGVkIGJ5IE9wZW5KUEVHIHZlcnNpb24gMi41LjD/kAAKAAAAAAAkAAH/k8/8MAgHt4Df+JAQAT+AgICAgICAgID/2Q==";

/** Where the red picture lies on the letter page, [x, y, w, h] in points from the top-left. */
export const JPX_BOX = [72, 200, 288, 288] as const;

/**
 * One letter page with `JAPANESE_TEXT` in a Type0 font over the predefined
 * CMap UniJIS-UCS2-H (codes are UTF-16 units) and Adobe-Japan1 glyph ids,
 * nothing embedded, so the glyph ids and the text they stand for come only
 * from the packed character maps; and the red JPEG 2000 picture over
 * `JPX_BOX`.
 */
export async function shippedDataPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([612, 792]);
  const ctx = doc.context;
  const descriptor = ctx.register(
    ctx.obj({
      Type: "FontDescriptor",
      FontName: "KozMinPr6N-Regular",
      Flags: 4,
      FontBBox: [-437, -340, 1147, 1317],
      ItalicAngle: 0,
      Ascent: 1317,
      Descent: -349,
      CapHeight: 742,
      StemV: 80,
    }),
  );
  const cidFont = ctx.register(
    ctx.obj({
      Type: "Font",
      Subtype: "CIDFontType0",
      BaseFont: "KozMinPr6N-Regular",
      CIDSystemInfo: {
        Registry: PDFString.of("Adobe"),
        Ordering: PDFString.of("Japan1"),
        Supplement: 6,
      },
      FontDescriptor: descriptor,
      DW: 1000,
    }),
  );
  const font = ctx.register(
    ctx.obj({
      Type: "Font",
      Subtype: "Type0",
      BaseFont: "KozMinPr6N-Regular-UniJIS-UCS2-H",
      Encoding: "UniJIS-UCS2-H",
      DescendantFonts: [cidFont],
    }),
  );
  const image = ctx.register(
    ctx.stream(Buffer.from(RED_J2K, "base64"), {
      Type: "XObject",
      Subtype: "Image",
      Width: 8,
      Height: 8,
      Filter: "JPXDecode",
    }),
  );
  const codes = PDFHexString.of(
    [...JAPANESE_TEXT]
      .map((c) => c.charCodeAt(0).toString(16).padStart(4, "0"))
      .join(""),
  ).toString();
  const [x, top, w, h] = JPX_BOX;
  page.node.set(
    PDFName.of("Resources"),
    ctx.obj({ Font: { F1: font }, XObject: { Im1: image } }),
  );
  page.node.set(
    PDFName.of("Contents"),
    ctx.register(
      ctx.flateStream(
        `BT /F1 36 Tf 72 700 Td ${codes} Tj ET ` +
          `q ${w} 0 0 ${h} ${x} ${792 - top - h} cm /Im1 Do Q`,
      ),
    ),
  );
  return doc.save();
}
