#!/usr/bin/env python3
"""The real desktop program under Xvfb in every theme: a note is open, each
palette is applied, its text stays readable against its background, and a
screenshot of the window is kept as a test artifact.
Usage: theme_test.py <path to quillory>"""

import json
import os
import subprocess
import sys
import time
import unittest

import desktop_test  # takes the program's path from the command line
from desktop_test import ARTIFACTS, ProgramTestCase
from webdriver import WebDriver

QUILLORY = desktop_test.QUILLORY
THEMES = (("classic", "Classic Light"), ("classic-dark", "Classic Dark"), ("frame", "Frame Light"),
          ("frame-dark", "Frame Dark"), ("nord", "Nord Light"), ("nord-dark", "Nord Dark"),
          ("oled-dark", "OLED Dark"))

# Picks a theme the way a user does: the gear, Appearance, the theme list, Back.
PICK_THEME = """
const name = arguments[0];
const find = async (pick) => {
  for (let i = 0; i < 200; i++) {
    const found = pick();
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error('not shown: ' + pick);
};
(await find(() => document.querySelector('.qy-ribbon [aria-label="Settings"]'))).click();
(await find(() => document.querySelector('.qy-settings-nav [data-section="Appearance"]'))).click();
(await find(() => [...document.querySelectorAll('.qy-select')].find((s) => s.querySelector('span[hidden]')?.textContent === 'Theme')?.querySelector('.qy-select-trigger'))).click();
(await find(() => [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent === name))).click();
(await find(() => document.querySelector('.qy-settings-back'))).click();
"""

NOTE = """# Weekly notes

Some **bold** words, a [link](https://example.org) and `inline code`.

- first point
- second point

> A quote to show the dimmed text.
"""

# The colours the editor's text is drawn in, over the background it sits on.
COLOURS = """
const content = document.querySelector('.qy-editor-scroll[data-active] .cm-content');
const style = getComputedStyle(document.documentElement);
return {
  palette: document.documentElement.dataset.palette,
  text: getComputedStyle(content).color,
  bg: style.getPropertyValue('--qy-bg').trim(),
  fading: document.documentElement.className.includes('qy-theme-'),
};
"""


def channels(colour):
    """(r, g, b) of "#rrggbb" or "rgb(r, g, b)"."""
    if colour.startswith("#"):
        return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return tuple(int(float(part)) for part in colour[colour.index("(") + 1:-1].split(",")[:3])


def contrast(a, b):
    def luminance(rgb):
        linear = [c / 255 / 12.92 if c / 255 <= 0.04045 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in rgb]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    light, dark = sorted((luminance(channels(a)), luminance(channels(b))), reverse=True)
    return (light + 0.05) / (dark + 0.05)


class ThemeScreenshotTest(ProgramTestCase):
    def test_every_theme_shows_a_readable_note(self):
        note = os.path.join(self.home, "weekly.md")
        with open(note, "w") as f:
            f.write(NOTE)
        with WebDriver(QUILLORY, self.env, args=("--automation", note)) as page:
            page.wait_until("return !!document.querySelector('.qy-editor-scroll[data-active] .cm-content')"
                            " && document.querySelector('.qy-tab.active')?.textContent.includes('weekly')",
                            timeout=90)
            for theme, name in THEMES:
                with self.subTest(theme=theme):
                    page.execute("return (async () => {" + PICK_THEME + "})()", name)
                    page.wait_until(f"return document.documentElement.dataset.palette === {json.dumps(theme)}"
                                    " && !document.documentElement.className.includes('qy-theme-')"
                                    " && !document.documentElement.classList.contains('settings-open')")
                    colours = page.execute(COLOURS)
                    self.assertGreaterEqual(contrast(colours["text"], colours["bg"]), 7, colours)
                    # Two frames drawn with the new palette, then a moment for the window to show them.
                    page.execute_async("const done = arguments[0];"
                                       " requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
                    time.sleep(1.0)
                    subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, f"theme-{theme}.png")],
                                   env=self.env, timeout=30, check=True)


if __name__ == "__main__":
    if not QUILLORY or not os.access(QUILLORY, os.X_OK):
        sys.exit("usage: theme_test.py <path to quillory>")
    unittest.main(verbosity=2)
