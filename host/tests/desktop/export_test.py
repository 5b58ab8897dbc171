#!/usr/bin/env python3
"""The real desktop program under Xvfb exports a note to PDF through File >
Export As and the system save dialog: the sheets have the paper size of the
settings, the text starts at the margins, the note's text, table, formula,
picture and diagram are there and no editing chrome is, a sticker on the
second sheet lands where it was drawn on it, and the pages are white with
dark text in the dark theme. The first two pages are saved as
export-pdf-page1.png and export-pdf-page2.png in $ARTIFACTS for a person to
look at.
Usage: export_test.py <path to quillory>"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import struct
import zlib

import desktop_test  # takes the program's path from the command line
from desktop_test import ARTIFACTS, start_xvfb
from webdriver import WebDriver

QUILLORY = desktop_test.QUILLORY

NOTE = """# Field Notes

Some **bold** text and the formula $E = mc^2$ in a line.

| Name | Qty |
| --- | --- |
| apple | 3 |

![dot](dot.png "quillory-align:center;quillory-width:80")

![blue](blue.png "quillory-align:sticker;quillory-width:60;quillory-pos:300,1450")

```js
const answer = 42;
```

```mermaid
graph TD
  Start --> Finish
```

""" + "".join(f"Filler line {n}\n\n" for n in range(40)) + """The last line of the note.
"""


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def page_sizes(pdf):
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", pdf], capture_output=True, text=True,
                         check=True).stdout
    return [tuple(float(w) for w in line.split("size:")[1].split()[0:3:2])
            for line in out.splitlines() if line.startswith("Page") and "size:" in line]


def first_page(pdf, prefix, number=1):
    """A page (the first) at one pixel per point: (width, height, rows of RGB bytes)."""
    subprocess.run(["pdftoppm", "-r", "72", "-f", str(number), "-l", str(number), "-singlefile", pdf, prefix],
                   check=True)
    with open(prefix + ".ppm", "rb") as f:
        magic, width, height, _maxval, rest = f.read().split(maxsplit=4)
    assert magic == b"P6"
    width, height = int(width), int(height)
    return width, height, [rest[3 * width * y:3 * width * (y + 1)] for y in range(height)]


class PdfExportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, display = start_xvfb()
        cls.home = tempfile.mkdtemp(prefix="qy-export-")
        cls.env = desktop_test.program_env(cls.home, display)
        cls.folder = os.path.join(cls.home, "notes")
        os.makedirs(cls.folder)
        cls.note = os.path.join(cls.folder, "Field Notes.md")
        with open(cls.note, "w") as f:
            f.write(NOTE)
        with open(os.path.join(cls.folder, "dot.png"), "wb") as f:
            f.write(png(40, 40, (200, 30, 40)))
        with open(os.path.join(cls.folder, "blue.png"), "wb") as f:
            f.write(png(40, 40, (20, 40, 220)))
        cls.page = None

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        shutil.rmtree(cls.home, ignore_errors=True)

    def start(self, settings):
        """The program on the note, in the dark theme with the export `settings`."""
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        shutil.rmtree(config, ignore_errors=True)
        os.makedirs(config)
        with open(os.path.join(config, "session.json"), "w") as f:
            json.dump({"tabs": [], "settings": {"theme": "classic-dark", **settings}}, f)
        self.page = WebDriver(QUILLORY, self.env, args=("--automation", self.note))
        self.page.wait_until("return document.documentElement.dataset.theme === 'dark' && "
                             "document.querySelector('.qy-editor-scroll[data-active] .cm-content')"
                             "?.textContent.includes('Field Notes') === true")

    def tearDown(self):
        if self.page is not None:
            self.page.close()
            self.page = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=60)

    def click(self, css):
        element = self.page.element(css)
        self.page._send("POST", self.page._path(f"element/{element}/click"), {})

    def export_pdf(self, target):
        """File > Export As > PDF, naming `target` in the system save dialog."""
        self.click('.qy-menu-top[data-title="File"]')
        self.page.wait_until("return [...document.querySelectorAll('.qy-menu-item')]"
                             ".some((item) => item.textContent.includes('Export As'))")
        self.page.execute("""
            [...document.querySelectorAll('.qy-menu-item')]
              .find((element) => element.textContent.includes('Export As')).click();
        """)
        self.page.wait_until("return document.querySelector('.qy-menu[data-depth=\"1\"]') !== null")
        self.page.execute("""
            [...document.querySelectorAll('.qy-menu[data-depth="1"] .qy-menu-item')]
              .find((element) => element.textContent.includes('PDF (.pdf)')).click();
        """)
        found = self.xdotool("search", "--sync", "--name", "^Save As$")
        window = found.stdout.split()[0]
        time.sleep(0.5)
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--window", window, "ctrl+a")
        self.xdotool("type", "--window", window, "--delay", "10", target)
        self.xdotool("key", "--window", window, "Return")
        for _ in range(1200):
            if os.path.exists(target) and os.path.getsize(target) > 0 and not self.page.execute(
                    "return document.getElementById('qy-print-root') !== null"):
                return
            time.sleep(0.1)
        self.fail(f"{target} was not written")

    def test_exports_sheets_of_the_chosen_paper_white_in_the_dark_theme(self):
        cases = [("A4", "portrait", "normal", (595.3, 841.9), 72),
                 ("Letter", "landscape", "narrow", (792.0, 612.0), 36)]
        for size, orientation, margins, (width, height), margin_pt in cases:
            with self.subTest(paper=(size, orientation, margins)):
                if self.page is not None:
                    self.page.close()
                self.start({"exportPdfPageSize": size, "exportPdfOrientation": orientation,
                            "exportPdfMargins": margins})
                target = os.path.join(self.folder, f"{size}-{orientation}.pdf")
                self.export_pdf(target)
                # The layout settled: no notice that the PDF may be incomplete.
                self.assertFalse(self.page.execute(
                    "return document.body.textContent.includes('PDF may be incomplete')"))
                sizes = page_sizes(target)
                self.assertTrue(sizes)
                for w, h in sizes:
                    self.assertAlmostEqual(w, width, delta=1)
                    self.assertAlmostEqual(h, height, delta=1)

                text = subprocess.run(["pdftotext", target, "-"], capture_output=True, text=True,
                                      check=True).stdout
                for expected in ("Field Notes", "bold", "apple", "const answer = 42;", "Start", "Finish",
                                 "The last line of the note."):
                    self.assertIn(expected, text)
                for chrome in ("Copy", "Rendering diagram", "```", "Diagram error"):
                    self.assertNotIn(chrome, text)

                px_w, px_h, rows = first_page(target, os.path.join(self.folder, "page"))
                dark = [(x, y) for y, row in enumerate(rows) for x in range(px_w)
                        if max(row[3 * x:3 * x + 3]) < 100]
                self.assertTrue(dark, "no dark text on the first page")
                # White paper around the text, which starts at the margins.
                for x, y in [(2, 2), (px_w - 3, 2), (2, px_h - 3), (px_w - 3, px_h - 3)]:
                    self.assertEqual(tuple(rows[y][3 * x:3 * x + 3]), (255, 255, 255))
                self.assertGreaterEqual(min(y for _x, y in dark), margin_pt - 2)
                self.assertGreaterEqual(min(x for x, _y in dark), margin_pt - 2)
                red = [(x, y) for y, row in enumerate(rows) for x in range(px_w)
                       if row[3 * x] > 150 and row[3 * x + 1] < 80 and row[3 * x + 2] < 80]
                self.assertTrue(red, "the picture is not on the first page")
                if size == "A4":
                    # Drawn 1450 px below the first sheet's top, 28 px of sheet gap above
                    # its sheet: 300 px (225 pt) into the printed second page.
                    _w, _h, second = first_page(target, os.path.join(self.folder, "page2"), 2)
                    blue = [(x, y) for y, row in enumerate(second) for x in range(px_w)
                            if row[3 * x + 2] > 150 and row[3 * x] < 80 and row[3 * x + 1] < 100]
                    self.assertTrue(blue, "the sticker is not on the second page")
                    self.assertAlmostEqual(min(y for _x, y in blue), 225, delta=3)
                    self.assertAlmostEqual(min(x for x, _y in blue), 225, delta=3)
                    for number in (1, 2):
                        shot = os.path.join(ARTIFACTS, f"export-pdf-page{number}.png")
                        subprocess.run(["pdftoppm", "-r", "60", "-f", str(number), "-l", str(number),
                                        "-singlefile", "-png", target, shot[:-4]], check=True)


if __name__ == "__main__":
    if not QUILLORY or not os.access(QUILLORY, os.X_OK):
        sys.exit("usage: export_test.py <path to quillory>")
    unittest.main(verbosity=2)
