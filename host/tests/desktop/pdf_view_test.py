#!/usr/bin/env python3
"""The real desktop program under Xvfb draws the pages of a PDF canvas: a
canvas tab restored from the session over a kept PDF copy shows its page,
parsed by PDF.js in its own worker loaded from the program's scheme (not
the slower stand-in on the page's thread), and the page's content is in
the drawn bitmap. Usage: pdf_view_test.py <path to quillory>"""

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


def red_square_pdf():
    """One US Letter page with a red square 72 pt in from the top left."""
    content = b"1 0 0 rg 72 520 200 200 re f"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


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

    def test_draws_a_kept_pdf_page_with_the_worker_from_the_programs_scheme(self):
        pdf = red_square_pdf()
        source = hashlib.sha256(pdf).hexdigest()[:32]
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        os.makedirs(os.path.join(config, "pdf-sources"))
        with open(os.path.join(config, "pdf-sources", source + ".pdf"), "wb") as f:
            f.write(pdf)
        tab = {
            "id": "t1", "path": None, "title": "Square.pdf", "format": "canvas",
            "canvas": {"bg": "pdf", "pages": 1, "w": 816, "h": 1056,
                       "pdf": {"id": source, "pages": 1, "sizes": [{"w": 816, "h": 1056}], "locked": False}},
            "ink": {"v": 1, "actions": [], "cursor": 0, "recordings": []},
        }
        with open(os.path.join(config, "session.json"), "w") as f:
            json.dump({"tabs": [tab], "activeId": "t1", "settings": {}}, f)

        page = WebDriver(QUILLORY, self.env)
        try:
            page.wait_until("return document.querySelector('.qy-pdf-base') !== null", timeout=120)
            # In canvas units the square spans 96..362 from the page's top left.
            colours = page.execute("""
                const canvas = document.querySelector('.qy-pdf-base');
                const ratio = canvas.width / parseFloat(canvas.style.width);
                const ctx = canvas.getContext('2d');
                const at = (x, y) => [...ctx.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data.slice(0, 3)];
                return {inside: at(230, 230), outside: at(600, 600)};
            """)
            self.assertEqual(colours["inside"], [255, 0, 0])
            self.assertEqual(colours["outside"], [255, 255, 255])
            # PDF.js sets this global only when it had to run its parser on the page's thread.
            self.assertTrue(page.execute("return typeof globalThis.pdfjsWorker === 'undefined'"))
        finally:
            page.close()


if __name__ == "__main__":
    unittest.main()
