#!/usr/bin/env python3
"""Several windows of the real desktop program under Xvfb: where a dropped
tab lands (another window's tab strip, the caller's own strip, the desktop,
a hidden window), the drag ghost that follows the pointer and lets clicks
through, and a tab with unsaved text dragged out to a new window and back
with real pointer input, surviving a SIGKILL right after.
Usage: windows_test.py <path to quillory>"""

import json
import os
import re
import signal
import subprocess
import sys
import time
import unittest

import desktop_test  # takes the program's path from the command line
from desktop_test import ProgramTestCase
from restart_test import TABS, Window, running, wait_for

WAIT = 60
HOST = """
const [name, body, done] = arguments;
fetch('/__ipc/' + name, {method: 'POST', headers: {'Content-Type': 'application/json'},
  body: JSON.stringify(body)}).then(async (r) => done({status: r.status, text: await r.text()}),
  (e) => done({status: 0, text: String(e)}));
"""


class WindowsTest(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        # Wide enough for two 1100 px windows side by side.
        for n in range(140, 190):
            if os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            cls.xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "2600x1000x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cls.display = f":{n}"
            wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{n}"), "Xvfb did not start", 10)
            return
        raise RuntimeError("no display for Xvfb")

    def setUp(self):
        super().setUp()
        self.env["QUILLORY_TRACE"] = "1"
        self.config = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        self.windows = []

    def tearDown(self):
        for window in self.windows:
            window.close()
        super().tearDown()

    def start(self):
        window = Window(self.env)
        self.windows.append(window)
        return window

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def visible(self, name="^Quillory$"):
        return self.xdotool("search", "--onlyvisible", "--name", name).split()

    def position(self, window_id):
        out = self.xdotool("getwindowgeometry", window_id)
        return tuple(map(int, re.search(r"Position: (-?\d+),(-?\d+)", out).groups()))

    def host(self, window, name, body=None):
        reply = window.execute_async(HOST, name, body or {})
        return reply["status"], reply["text"]

    def wait_for_log(self, window, pattern):
        wait_for(lambda: re.search(pattern, window.driver_log()), f"no log line {pattern!r}", WAIT)

    def kept_text(self, label):
        try:
            with open(os.path.join(self.config, "session-windows", f"{label}.json"), encoding="utf-8") as f:
                return f.read()
        except OSError:
            return ""

    def drop_at(self, window, x, y, text):
        self.xdotool("mousemove", x, y)
        time.sleep(0.2)
        tab = {"id": "t1", "path": None, "title": "Moved", "content": text, "savedContent": "",
               "format": "md", "inkRev": 0, "savedInkRev": 0, "sourceMode": False}
        return self.host(window, "drop_tab", {"payload": json.dumps(tab)})

    def test_drops_land_by_the_band_under_the_pointer_and_the_ghost_follows_it(self):
        main = self.start()
        wait_for(lambda: len(self.visible()) == 1, "the main window did not show")
        [main_id] = self.visible()
        self.xdotool("windowmove", main_id, 0, 0)
        self.assertEqual(self.host(main, "new_window"), (200, "null"))
        self.wait_for_log(main, r"window-ready win-0")
        wait_for(lambda: len(self.visible()) == 2, "the new window did not show")
        [win0] = [w for w in self.visible() if w != main_id]
        self.xdotool("windowmove", win0, 1300, 0)
        wait_for(lambda: self.position(win0) == (1300, 0), "win-0 did not move")

        cases = [
            # what, pointer, reply, the window that keeps the text afterwards
            ("own strip", (500, 20), "none", None),
            ("another window's strip", (1500, 25), "adopted", "win-0"),
            ("the desktop below that strip", (1500, 600), "new", "win-1"),
        ]
        for what, (x, y), reply, keeper in cases:
            with self.subTest(what):
                text = f"text dropped on {what}"
                self.assertEqual(self.drop_at(main, x, y, text), (200, json.dumps(reply)))
                if keeper:
                    wait_for(lambda: text in self.kept_text(keeper), f"{keeper} never took the tab", WAIT)
        self.assertEqual(self.kept_text("win-0").count("text dropped"), 1, "the adopt event came once")

        # A hidden window is no target: the drop opens a window of its own.
        self.xdotool("windowunmap", win0)
        wait_for(lambda: win0 not in self.visible(), "win-0 stayed visible")
        self.assertEqual(self.drop_at(main, 1500, 25, "hidden"), (200, '"new"'))
        self.wait_for_log(main, r"window-opened win-2")

        # Not JSON: refused, and no window opens for it.
        before = main.driver_log().count("window-opened")
        status, text = self.host(main, "drop_tab", {"payload": "{"})
        self.assertNotEqual(status, 200)
        self.assertIn("payload", text)
        time.sleep(1)
        self.assertEqual(main.driver_log().count("window-opened"), before)

        # The ghost: one after two starts, under the pointer less the grab offset.
        self.xdotool("mousemove", 700, 500)
        ghost = {"query": "title=a.md&dirty=1", "width": 174, "height": 56, "grabX": 20, "grabY": 10}
        for _ in range(2):
            self.assertEqual(self.host(main, "ghost_start", ghost), (200, "null"))
        wait_for(lambda: len(self.visible("^Quillory tab$")) == 1, "no single ghost window")
        [ghost_id] = self.visible("^Quillory tab$")
        for x, y in [(700, 500), (420, 300)]:
            self.xdotool("mousemove", x, y)
            wait_for(lambda: self.position(ghost_id) == (x - 20, y - 10), f"the ghost did not follow to {x},{y}")

        # A click where the ghost is reaches the window below it.
        main.execute("window.__clicks = []; document.addEventListener('mousedown', "
                     "(e) => window.__clicks.push([e.clientX, e.clientY]), true)")
        self.xdotool("click", 1)
        wait_for(lambda: main.execute("return window.__clicks.length") == 1, "the click did not reach the window")
        self.assertEqual(main.execute("return window.__clicks[0]"), [420, 300])

        self.assertEqual(self.host(main, "ghost_stop"), (200, "null"))
        wait_for(lambda: not self.visible("^Quillory tab$"), "the ghost stayed")
        time.sleep(1)  # placements are written a moment after windows move
        with open(os.path.join(self.config, ".window-state.json")) as f:
            self.assertNotIn("ghost", json.load(f))

    def tab_centre(self, window):
        return window.execute("const b = document.querySelector('.qy-tab.active').getBoundingClientRect();"
                              "return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)]")

    def drag(self, start, end):
        self.xdotool("mousemove", *start)
        self.xdotool("mousedown", 1)
        x0, y0 = start
        x1, y1 = end
        for step in range(1, 13):
            self.xdotool("mousemove", x0 + (x1 - x0) * step // 12, y0 + (y1 - y0) * step // 12)
            time.sleep(0.03)
        time.sleep(0.2)
        self.xdotool("mouseup", 1)

    def test_unsaved_text_moves_out_and_back_and_survives_a_kill(self):
        main = self.start()
        wait_for(lambda: len(self.visible()) == 1, "the main window did not show")
        [main_id] = self.visible()
        self.xdotool("windowmove", main_id, 0, 0)
        main.type_text("Words that travel")
        main.wait_until("return !!document.querySelector('.qy-tab.active .qy-tab-dot')")

        tab = self.tab_centre(main)
        self.drag(tab, (tab[0] + 60, 650))
        self.wait_for_log(main, r"window-ready win-0")
        wait_for(lambda: "Words that travel" in self.kept_text("win-0"), "win-0 did not keep the moved text", WAIT)
        # Only a fresh untitled tab is left here.
        main.wait_until("return document.querySelectorAll('.qy-tab').length === 1 && "
                        "!document.querySelector('.qy-tab-dot')")

        [win0] = [w for w in self.visible() if w != main_id]
        x, y = self.position(win0)
        self.drag((x + tab[0], y + tab[1]), (600, 20))
        main.wait_until("return document.querySelectorAll('.qy-tab').length === 1 && "
                        "!!document.querySelector('.qy-tab.active .qy-tab-dot')", WAIT)
        self.assertIn("Words that travel", main.editor_text())
        pid = main.program_pid()
        os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not running(pid), "the killed program is still running")
        main.close()
        self.windows.remove(main)

        again = self.start()
        again.wait_until("return [...document.querySelectorAll('.qy-tab')].some((t) => "
                         "t.querySelector('.qy-tab-dot'))", WAIT)
        tabs = again.execute(TABS)
        moved = [t for t in tabs if t["dirty"]]
        self.assertEqual(len(moved), 1, tabs)
        again.click_tab(moved[0]["title"])
        self.assertIn("Words that travel", again.editor_text())


if __name__ == "__main__":
    unittest.main()
