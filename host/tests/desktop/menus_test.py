#!/usr/bin/env python3
"""The real desktop program under Xvfb with the File menu open: a real click
on the menus bar opens it, every icon of the window is drawn from its SVG (no
font glyph that could come out as a box), and a screenshot of the screen is
saved as desktop-file-menu.png in $ARTIFACTS for a person to look at.
Usage: menus_test.py <path to quillory>"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import desktop_test  # takes the program's path from the command line
from desktop_test import ARTIFACTS, start_xvfb
from webdriver import WebDriver

QUILLORY = desktop_test.QUILLORY
ARROW_DOWN = "\ue015"
ARROW_RIGHT = "\ue014"

# Every icon of the title bar, the ribbon and the open menu, with its drawn size.
ICON_SIZES = """
return [...document.querySelectorAll('.qy-titlebar svg, .qy-ribbon svg, .qy-menu svg')]
  .map((icon) => {
    const box = icon.getBoundingClientRect();
    return {name: icon.dataset.icon || icon.dataset.kind || '', width: box.width, height: box.height,
            paths: icon.querySelectorAll('path').length};
  });
"""


class FileMenuScreenshotTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, display = start_xvfb()
        cls.home = tempfile.mkdtemp(prefix="qy-menus-")
        env = desktop_test.program_env(cls.home, display)
        cls.env = env
        # Three recent files, so the screenshot shows Open Recent with its file icons.
        config = os.path.join(env["XDG_CONFIG_HOME"], "app.quillory")
        os.makedirs(config)
        with open(os.path.join(config, "session.json"), "w") as f:
            json.dump({"tabs": [], "settings": {"recentFiles": ["/notes/plan.md", "/notes/tool.py", "/notes/page.pdf"]}}, f)
        cls.page = None
        try:
            cls.page = WebDriver(QUILLORY, env)
            # The window shows once the document UI has booted.
            cls.page.wait_until("return document.visibilityState === 'visible' && "
                                "document.querySelector('.qy-menus .qy-menu-top')?.offsetWidth > 0")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.page is not None:
            cls.page.close()
        cls.xvfb.terminate()
        shutil.rmtree(cls.home, ignore_errors=True)

    def click(self, css):
        element = self.page.element(css)
        self.page._send("POST", self.page._path(f"element/{element}/click"), {})

    def press(self, *keys):
        actions = [step for key in keys for step in ({"type": "keyDown", "value": key},
                                                     {"type": "keyUp", "value": key})]
        self.page._send("POST", self.page._path("actions"),
                        {"actions": [{"type": "key", "id": "keys", "actions": actions}]})

    def region(self, box, source=None):
        """The raw pixels of a box of the screen, or of an earlier screenshot."""
        crop = f"{box['width']}x{box['height']}+{box['x']}+{box['y']}"
        command = (["convert", source, "-crop", crop] if source
                   else ["import", "-window", "root", "-crop", crop])
        return subprocess.run([*command, "-depth", "8", "rgb:-"], env=self.env, capture_output=True,
                              timeout=30, check=True).stdout

    def test_the_file_menu_opens_with_its_icons_drawn(self):
        before = os.path.join(tempfile.mkdtemp(dir=self.home), "before.png")
        subprocess.run(["import", "-window", "root", before], env=self.env, timeout=30, check=True)
        self.click('.qy-menu-top[data-title="File"]')
        self.page.wait_until("return document.querySelector('.qy-menu[data-depth=\"0\"]') !== null")
        labels = self.page.execute("""
            return [...document.querySelectorAll('.qy-menu[data-depth="0"] .qy-menu-label')]
              .map((label) => label.textContent);
        """)
        self.assertEqual(labels[:3], ["New", "New Window", "New PDF Build…"])
        self.assertEqual(labels[-1], "Close")

        # Down to "Open Recent" and into it from the keyboard.
        self.press(*[ARROW_DOWN] * 6, ARROW_RIGHT)
        self.page.wait_until("return document.querySelector('.qy-menu[data-depth=\"1\"]') !== null")
        recent = self.page.execute("""
            return [...document.querySelectorAll('.qy-menu[data-depth="1"] .qy-menu-label')]
              .map((label) => label.textContent);
        """)
        self.assertEqual(recent, ["plan.md", "tool.py", "page.pdf", "Clear Recent Files"])
        # A code file shows its language's icon, an image the page draws from the same icon set.
        self.page.wait_until("""
            const icon = document.querySelector('.qy-menu[data-depth="1"] img.qy-lang-icon[data-lang="python"]');
            return icon !== null && icon.complete && icon.naturalWidth > 0;
        """)

        icons = self.page.execute(ICON_SIZES)
        names = {icon["name"] for icon in icons}
        for name in ("minimize", "maximize", "close", "announce", "settings", "chevronRight", "markdown", "canvas"):
            self.assertIn(name, names)
        for icon in icons:
            self.assertGreater(icon["paths"], 0, icon)
            self.assertGreaterEqual(icon["width"], 10, icon)
            self.assertGreaterEqual(icon["height"], 10, icon)
        # Nothing on the page draws with a font of icons the system may lack.
        fonts = self.page.execute("""
            return [...document.querySelectorAll('.qy-titlebar *, .qy-ribbon *, .qy-menu *')]
              .map((element) => getComputedStyle(element).fontFamily)
              .filter((family) => /icon|mdl2|segoe fluent/i.test(family));
        """)
        self.assertEqual(fonts, [])

        # Let the menu's entrance finish before the picture is taken.
        self.page.wait_until("""
            const menu = document.querySelector('.qy-menu[data-depth="0"]');
            return menu && getComputedStyle(menu).opacity === '1';
        """)
        # A busy machine can put the screen seconds behind the page: wait until the
        # submenu is on the screen, not only in the page, before taking the picture.
        box = self.page.execute("""
            const box = document.querySelector('.qy-menu[data-depth="1"]').getBoundingClientRect();
            return {x: Math.round(window.screenX + box.left), y: Math.round(window.screenY + box.top),
                    width: Math.round(box.width), height: Math.round(box.height)};
        """)
        empty = self.region(box, before)
        deadline = time.monotonic() + 60
        while self.region(box) == empty:
            self.assertLess(time.monotonic(), deadline, "the submenu never reached the screen")
            time.sleep(0.5)
        time.sleep(1.0)  # and let the window finish painting it
        shot = os.path.join(ARTIFACTS, "desktop-file-menu.png")
        subprocess.run(["import", "-window", "root", shot], env=self.env, timeout=30, check=True)
        self.assertGreater(os.path.getsize(shot), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
