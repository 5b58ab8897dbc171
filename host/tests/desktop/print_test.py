#!/usr/bin/env python3
"""The real desktop program driven through WebDriver under Xvfb: the page is
printed to PDF at the size it asks for, edge to edge with its backgrounds and
nothing added, the page cannot read local files that are not images, and
files travel both ways through the page's command channel.
Usage: print_test.py <path to quillory>"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from urllib.parse import quote

import desktop_test  # takes the program's path from the command line
from desktop_test import start_xvfb
from webdriver import PAGE_FRAME_JS, WebDriver

QUILLORY = desktop_test.QUILLORY
BAND = (30, 60, 200)
PAPER = (200, 30, 40)
MARKER = "Quillory print marker"
EDGE_PT = 2

# Known content in place of the document UI: a coloured band with one line
# of text at the top of a page whose own background is another colour.
FILL_PAGE = """
const [band, paper, marker] = arguments;
for (const el of [document.documentElement, document.body]) {
  el.style.setProperty('margin', '0', 'important');
  el.style.setProperty('padding', '0', 'important');
  el.style.setProperty('background', paper, 'important');
}
document.body.innerHTML = '';
const div = document.createElement('div');
div.style.cssText = 'height:2in;margin:0;background:' + band + ';color:#fff;font:24pt sans-serif';
div.textContent = marker;
document.body.appendChild(div);
return document.body.innerText;
"""


def rgb(c):
    return "rgb(%d,%d,%d)" % c


def png_bytes():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


def page_sizes(pdf):
    """Width and height in points of every page."""
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", pdf], capture_output=True, text=True,
                         check=True).stdout
    sizes = []
    for line in out.splitlines():
        if line.startswith("Page") and "size:" in line:
            words = line.split("size:")[1].split()
            sizes.append((float(words[0]), float(words[2])))
    return sizes


def first_page_pixels(pdf, folder):
    """The first page rendered at one pixel per point: (width, height, pixel function)."""
    prefix = os.path.join(folder, "page")
    subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, prefix], check=True)
    with open(prefix + ".ppm", "rb") as f:
        data = f.read()
    magic, width, height, maxval, rest = data.split(maxsplit=4)
    assert magic == b"P6" and maxval == b"255"
    width, height = int(width), int(height)

    def pixel(x, y):
        i = 3 * (y * width + x)
        return tuple(rest[i:i + 3])
    return width, height, pixel


class DrivenPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, display = start_xvfb()
        cls.home = tempfile.mkdtemp(prefix="qy-print-")
        env = desktop_test.program_env(cls.home, display)
        cls.page = None
        try:
            cls.page = WebDriver(QUILLORY, env)
            # The window shows once the document UI has booted.
            cls.page.wait_until("return document.readyState === 'complete' && document.visibilityState === 'visible'")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.page is not None:
            cls.page.close()
        cls.xvfb.terminate()
        shutil.rmtree(cls.home, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=self.home)

    def print_pdf(self, path, width, height):
        return self.page.fetch("/__ipc/print_pdf", {"path": path, "width": width, "height": height})

    def test_prints_the_page_at_its_size_edge_to_edge_with_backgrounds_and_nothing_added(self):
        self.assertEqual(self.page.execute(FILL_PAGE, rgb(BAND), rgb(PAPER), MARKER).strip(), MARKER)
        for width, height in [(8.27, 11.69), (5.5, 8.5)]:
            with self.subTest(size=(width, height)):
                pdf = os.path.join(self.folder, f"{width}x{height}.pdf")
                self.assertEqual(self.print_pdf(pdf, width, height), {"status": 200, "body": "null"})
                sizes = page_sizes(pdf)
                self.assertTrue(sizes)
                for w, h in sizes:
                    # Page boxes are whole points.
                    self.assertAlmostEqual(w, width * 72, delta=0.5)
                    self.assertAlmostEqual(h, height * 72, delta=0.5)

                # The engine lays pages out in whole CSS pixels, which can leave
                # the last point unpainted; any margin would be far wider.
                px_w, px_h, pixel = first_page_pixels(pdf, self.folder)
                right, bottom = px_w - 1 - EDGE_PT, px_h - 1 - EDGE_PT
                corners = {"top left": (pixel(EDGE_PT, EDGE_PT), BAND), "top right": (pixel(right, EDGE_PT), BAND),
                           "bottom left": (pixel(EDGE_PT, bottom), PAPER),
                           "bottom right": (pixel(right, bottom), PAPER)}
                for corner, (got, want) in corners.items():
                    self.assertTrue(all(abs(g - w) <= 8 for g, w in zip(got, want)), f"{corner}: {got}")

                text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, check=True).stdout
                self.assertEqual(text.split(), MARKER.split())
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted(["5.5x8.5.pdf", "8.27x11.69.pdf", "page.ppm"]))

    def test_overlapping_prints_of_one_window_take_turns_and_keep_the_page(self):
        self.page.execute(FILL_PAGE, rgb(BAND), rgb(PAPER), MARKER)
        self.page.execute("window.__qyStillHere = true;")
        sizes = [(8.27, 11.69), (5.5, 8.5), (4.0, 6.0)]
        paths = [os.path.join(self.folder, f"overlap-{i}.pdf") for i in range(len(sizes))]
        replies = self.page.execute_async(PRINT_AT_ONCE, [{"path": p, "width": w, "height": h}
                                                          for p, (w, h) in zip(paths, sizes)])
        self.assertEqual(replies, [{"status": 200, "body": "null"}] * len(sizes))
        for path, (width, height) in zip(paths, sizes):
            for w, h in page_sizes(path):
                self.assertAlmostEqual(w, width * 72, delta=0.5)
                self.assertAlmostEqual(h, height * 72, delta=0.5)
            text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True, check=True).stdout
            self.assertEqual(text.split(), MARKER.split())
        # The web process lived through it: the page was never reloaded.
        self.assertIs(self.page.execute("return window.__qyStillHere === true;"), True)

    def test_refuses_a_relative_path(self):
        reply = self.print_pdf("out.pdf", 8.27, 11.69)
        self.assertEqual(reply, {"status": 400, "body": "Refusing unsafe path: out.pdf"})

    def test_asset_protocol_serves_images_only(self):
        secret = os.path.join(self.folder, "secret.txt")
        with open(secret, "w") as f:
            f.write("top secret")
        picture = os.path.join(self.folder, "picture.png")
        with open(picture, "wb") as f:
            f.write(png_bytes())

        def fetch(path, binary):
            # As encodeURIComponent would write the path.
            return self.page.fetch("quillory-asset://localhost/" + quote(path, safe="-_.!~*'()"), binary=binary)

        refused = fetch(secret, False)
        self.assertNotIn("top secret", str(refused))
        self.assertTrue("error" in refused or refused["status"] == 403, refused)
        self.assertEqual(fetch(picture, True), {"status": 200, "body": len(png_bytes())})

    def test_file_commands_carry_text_and_bytes_through_the_page_scheme(self):
        note = os.path.join(self.folder, "notes", "Plan.md")
        blob = os.path.join(self.folder, "blob.bin")
        text = '# Plan\n"quoted" \u00fcn\u00efc\u00f6d\u00e9 \\ \U0001F4DD\n'
        result = self.page.execute_async(ROUND_TRIP, note, blob, text)
        self.assertEqual(result, {"text": text, "bytes": list(range(256)), "identity": True})
        with open(note, encoding="utf-8") as f:
            self.assertEqual(f.read(), text)
        with open(blob, "rb") as f:
            self.assertEqual(f.read(), bytes(range(256)))


# Asks for every print at once, as a user pressing export twice would.
PRINT_AT_ONCE = """
const [prints, done] = arguments;
Promise.all(prints.map((p) => fetch('/__ipc/print_pdf', {method: 'POST',
    headers: {'Content-Type': 'application/json'}, body: JSON.stringify(p)})
  .then(async (r) => ({status: r.status, body: await r.text()}))))
  .then(done, (e) => done({error: String(e)}));
"""


# Writes a text and bytes as the host bridge does (a frame: u32 length, JSON
# arguments naming the payload, raw payload) and reads both back.
ROUND_TRIP = """
const [note, blob, text, done] = arguments;
const frame = PAGE_FRAME_JS;
const call = async (command, body, type) => {
  const r = await fetch('/__ipc/' + command, {method: 'POST', headers: {'Content-Type': type}, body});
  if (r.status !== 200) throw new Error(command + ': ' + await r.text());
  return r;
};
(async () => {
  const framed = 'application/x-quillory-frame', json = 'application/json';
  await call('write_text', frame({path: note}, 'content', text), framed);
  const back = await (await call('read_text', JSON.stringify({path: note}), json)).text();
  const bytes = new Uint8Array(256).map((_, i) => i);
  await call('write_binary', frame({path: blob}, 'data', bytes), framed);
  const raw = new Uint8Array(await (await call('read_binary', JSON.stringify({path: blob}), json)).arrayBuffer());
  const id = await (await call('file_identity', JSON.stringify({path: note}), json)).json();
  done({text: back, bytes: Array.from(raw), identity: /^win:[0-9A-F]{16}:[0-9A-F]{32}$/.test(id)});
})().catch((e) => done({error: String(e)}));
""".replace("PAGE_FRAME_JS", PAGE_FRAME_JS)

if __name__ == "__main__":
    if not QUILLORY or not os.access(QUILLORY, os.X_OK):
        sys.exit("usage: print_test.py <path to quillory>")
    unittest.main(verbosity=2)
