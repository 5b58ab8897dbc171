#!/usr/bin/env python3
"""The real desktop program under Xvfb draws the pages of a PDF canvas: a
canvas tab restored from the session over a kept PDF copy shows its page,
parsed by PDF.js in its own worker loaded from the program's scheme (not
the slower stand-in on the page's thread), and the page's content is in
the drawn bitmap. Usage: pdf_view_test.py <path to quillory>"""

import base64
import hashlib
import json
import os
import shutil
import tempfile
import unittest

import desktop_test  # takes the program's path from the command line
from desktop_test import start_xvfb
from webdriver import WebDriver

QUILLORY = desktop_test.QUILLORY


def raw_pdf(objects):
    """A PDF of the given object bodies, numbered from 1: catalog, page tree, page first."""
    out = b"%PDF-1.5\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def stream(data, entries=b""):
    return b"<< /Length %d %s >>\nstream\n%s\nendstream" % (len(data), entries, data)


def one_page_pdf(resources, content, *more):
    """One US Letter page with the given resources and content; `more` are objects 5 on."""
    return raw_pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 4 0 R >>" % resources,
        stream(content),
        *more,
    ])


def red_square_pdf():
    """One US Letter page with a red square 72 pt in from the top left."""
    return one_page_pdf(b"<< >>", b"1 0 0 rg 72 520 200 200 re f")


JAPANESE = "\u65e5\u672c\u8a9e"
# An 8 x 8 red picture as a JPEG 2000 code stream (made with OpenJPEG).
RED_J2K = base64.b64decode(
    "/0//UQAvAAAAAAAIAAAACAAAAAAAAAAAAAAACAAAAAgAAAAAAAAAAAADDwEBDwEBDwEB/1IADAAAAAEBAwQEAAH/XAANQICI"
    "iJCIiJCIiJD/ZAAlAAFDcmVhdGVkIGJ5IE9wZW5KUEVHIHZlcnNpb24gMi41LjD/kAAKAAAAAAAkAAH/k8/8MAgHt4Df+JAQ"
    "AT+AgICAgICAgID/2Q==")


def shipped_data_pdf():
    """Japanese text in an unembedded font over the predefined CMap UniJIS-UCS2-H,
    which only the packed character maps turn into glyphs and text, and the red
    JPEG 2000 picture over 72..360 pt from the top left, which only the shipped
    decoder draws."""
    codes = JAPANESE.encode("utf-16-be").hex().upper().encode()
    content = b"BT /F1 36 Tf 72 700 Td <%s> Tj ET q 288 0 0 288 72 432 cm /Im1 Do Q" % codes
    return one_page_pdf(
        b"<< /Font << /F1 5 0 R >> /XObject << /Im1 8 0 R >> >>",
        content,
        b"<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular-UniJIS-UCS2-H "
        b"/Encoding /UniJIS-UCS2-H /DescendantFonts [6 0 R] >>",
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular "
        b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
        b"/FontDescriptor 7 0 R /DW 1000 >>",
        b"<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 "
        b"/FontBBox [-437 -340 1147 1317] /ItalicAngle 0 /Ascent 1317 /Descent -349 "
        b"/CapHeight 742 /StemV 80 >>",
        stream(RED_J2K, b"/Type /XObject /Subtype /Image /Width 8 /Height 8 /Filter /JPXDecode"),
    )


class PdfViewTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, display = start_xvfb()
        cls.home = tempfile.mkdtemp(prefix="qy-pdfview-")
        cls.env = desktop_test.program_env(cls.home, display)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        shutil.rmtree(cls.home, ignore_errors=True)

    def open_restored(self, pdf):
        """Starts the program with a session holding one PDF canvas over `pdf`, its kept copy on disk."""
        source = hashlib.sha256(pdf).hexdigest()[:32]
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        os.makedirs(os.path.join(config, "pdf-sources"), exist_ok=True)
        with open(os.path.join(config, "pdf-sources", source + ".pdf"), "wb") as f:
            f.write(pdf)
        tab = {
            "id": "t1", "path": None, "title": "Document.pdf", "format": "canvas",
            "canvas": {"bg": "pdf", "pages": 1, "w": 816, "h": 1056,
                       "pdf": {"id": source, "pages": 1, "sizes": [{"w": 816, "h": 1056}], "locked": False}},
            "ink": {"v": 1, "actions": [], "cursor": 0, "recordings": []},
        }
        with open(os.path.join(config, "session.json"), "w") as f:
            json.dump({"tabs": [tab], "activeId": "t1", "settings": {}}, f)
        page = WebDriver(QUILLORY, self.env)
        page.wait_until("return document.querySelector('.qy-pdf-base') !== null", timeout=120)
        return page

    @staticmethod
    def base_colours(page, points):
        """RGB of slot points (canvas units from the page's top left) in the drawn page."""
        return page.execute("""
            const canvas = document.querySelector('.qy-pdf-base');
            const ratio = canvas.width / parseFloat(canvas.style.width);
            const ctx = canvas.getContext('2d');
            return arguments[0].map(([x, y]) =>
                [...ctx.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data.slice(0, 3)]);
        """, points)

    def test_draws_a_kept_pdf_page_with_the_worker_from_the_programs_scheme(self):
        page = self.open_restored(red_square_pdf())
        try:
            # In canvas units the square spans 96..362 from the page's top left.
            inside, outside = self.base_colours(page, [[230, 230], [600, 600]])
            self.assertEqual(inside, [255, 0, 0])
            self.assertEqual(outside, [255, 255, 255])
            # PDF.js sets this global only when it had to run its parser on the page's thread.
            self.assertTrue(page.execute("return typeof globalThis.pdfjsWorker === 'undefined'"))
        finally:
            page.close()

    def test_character_maps_and_image_decoders_load_from_the_programs_scheme(self):
        page = self.open_restored(shipped_data_pdf())
        try:
            page.wait_until(
                "return document.querySelector('.qy-pdf-text .textLayer')?.textContent === %s"
                % json.dumps(JAPANESE), timeout=60)
            # The picture spans 96..480 canvas units from the page's top left.
            inside, outside = self.base_colours(page, [[288, 288], [700, 300]])
            self.assertEqual(inside, [255, 0, 0])
            self.assertEqual(outside, [255, 255, 255])
        finally:
            page.close()


if __name__ == "__main__":
    unittest.main()
