#!/usr/bin/env python3
"""The real desktop program under Xvfb: the window maps, the document UI
boots, a second launch hands its file over, window placement survives a
restart and stays on the screen, and the window matches its desktop entry. Usage: desktop_test.py <path to quillory>"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

QUILLORY = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
ARTIFACTS = os.environ.get("ARTIFACTS", tempfile.gettempdir())
BOOT_TIMEOUT = 60


def start_xvfb():
    for n in range(90, 140):
        if os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return proc, f":{n}"
            if proc.poll() is not None:
                break
            time.sleep(0.1)
        proc.kill()
    raise RuntimeError("no display for Xvfb")


class Program:
    """One quillory process whose output lines are collected as they come."""

    def __init__(self, env, args=(), cwd=None):
        self.lines = []
        self.cond = threading.Condition()
        self.proc = subprocess.Popen([QUILLORY, *args], env=env, cwd=cwd, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, errors="replace")
        for stream in (self.proc.stdout, self.proc.stderr):
            threading.Thread(target=self._pump, args=(stream,), daemon=True).start()

    def _pump(self, stream):
        for line in stream:
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_for(self, pattern, timeout=BOOT_TIMEOUT):
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        with self.cond:
            while True:
                for line in self.lines:
                    if regex.search(line):
                        return line
                left = deadline - time.time()
                if left <= 0:
                    raise AssertionError(f"no line matching {pattern!r}; output:\n" + "\n".join(self.lines))
                self.cond.wait(min(left, 0.5))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class ProgramTestCase(unittest.TestCase):
    """Runs each test's programs on a shared Xvfb display, with a home, runtime,
    configuration and data folder of its own under `self.home`."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.display = start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="qy-desktop-")
        runtime = os.path.join(self.home, "run")
        os.makedirs(runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(DISPLAY=self.display, HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"), NO_AT_BRIDGE="1", GDK_BACKEND="x11")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)


class DesktopTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.env["QUILLORY_TRACE"] = "1"
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()
        super().tearDown()

    def launch(self, *args, cwd=None):
        p = Program(self.env, args, cwd)
        self.programs.append(p)
        return p

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def main_window_id(self):
        ids = self.xdotool("search", "--onlyvisible", "--name", "^Quillory$").split()
        self.assertTrue(ids, "no visible window titled Quillory")
        return ids[-1]

    def main_window_geometry(self):
        out = self.xdotool("getwindowgeometry", self.main_window_id())
        pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        return tuple(map(int, pos.groups())), tuple(map(int, size.groups()))

    def test_boots_serves_the_ui_and_takes_over_a_second_launch(self):
        app = self.launch()
        app.wait_for(r"window-ready main")
        page = app.wait_for(r"page /index.html 200 csp=")
        self.assertIn("default-src 'self'; script-src 'self';", page)
        self.assertIn("frame-ancestors 'none'", page)
        _, size = self.main_window_geometry()
        self.assertEqual(size, (1100, 760))
        time.sleep(1.0)  # the window maps with the ready report; let it paint first
        subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "desktop-booted.png")],
                       env=self.env, timeout=30)

        work = os.path.join(self.home, "work")
        os.makedirs(work)
        with open(os.path.join(work, "note.md"), "w") as f:
            f.write("# Note\n")
        second = subprocess.run([QUILLORY, "--from-explorer", "note.md"], env=self.env, cwd=work,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        expected = json.dumps(os.path.join(work, "note.md"))
        app.wait_for(r"event quillory:open-file -> main " + re.escape(expected))
        # The page's handler received it and read the file.
        app.wait_for(r"command read_text main")

        # A second launch without a file only focuses; nothing is broadcast.
        subprocess.run([QUILLORY], env=self.env, timeout=30, check=True)
        time.sleep(1)
        self.assertEqual(sum("quillory:open-file" in line for line in app.lines), 1)

    def test_window_placement_is_restored_by_label(self):
        state_dir = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        os.makedirs(state_dir)
        placed = {"x": 120, "y": 90, "width": 900, "height": 640, "maximized": False,
                  "visible": True, "decorated": False, "fullscreen": False}
        with open(os.path.join(state_dir, ".window-state.json"), "w") as f:
            json.dump({"main": placed, "ghost": dict(placed, x=0, y=0)}, f)
        app = self.launch()
        app.wait_for(r"window-ready main")
        time.sleep(0.5)
        pos, size = self.main_window_geometry()
        self.assertEqual(size, (900, 640))
        self.assertEqual(pos, (120, 90))

    def test_a_placement_off_every_monitor_is_brought_onto_the_screen(self):
        state_dir = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        os.makedirs(state_dir)
        lost = {"x": 3000, "y": 2000, "width": 900, "height": 640, "maximized": False,
                "visible": True, "decorated": False, "fullscreen": False}
        with open(os.path.join(state_dir, ".window-state.json"), "w") as f:
            json.dump({"main": lost}, f)
        app = self.launch()
        app.wait_for(r"window-ready main")
        time.sleep(0.5)
        pos, size = self.main_window_geometry()
        self.assertEqual(size, (900, 640))
        self.assertEqual(pos, (1400 - 900, 1000 - 640))  # the nearest corner of the 1400x1000 screen

    def test_the_window_matches_its_installed_desktop_entry(self):
        prefix = os.path.join(self.home, "prefix")
        subprocess.run(["cmake", "--install", os.path.dirname(QUILLORY), "--prefix", prefix],
                       check=True, capture_output=True, timeout=120)
        entry = os.path.join(prefix, "share", "applications", "app.quillory.desktop")
        icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", "app.quillory.svg")
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        with open(entry) as f:
            keys = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        self.assertEqual((keys["Icon"], keys["StartupWMClass"]), ("app.quillory", "app.quillory"))
        with open(icon) as f:
            self.assertIn("<svg", f.read())

        self.env["XDG_DATA_DIRS"] = os.path.join(prefix, "share") + ":/usr/local/share:/usr/share"
        app = self.launch()
        app.wait_for(r"window-ready main")
        window = self.main_window_id()

        def prop(name):
            return subprocess.run(["xprop", "-id", window, name], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        self.assertEqual(prop("WM_CLASS").strip(), 'WM_CLASS(STRING) = "app.quillory", "app.quillory"')
        self.assertTrue(prop("_NET_WM_ICON").startswith("_NET_WM_ICON(CARDINAL) ="), "the window has no icon")
        # The engine keeps what it may rebuild among the user's caches.
        self.assertTrue(os.path.isdir(os.path.join(self.env["XDG_CACHE_HOME"], "app.quillory")))
        self.assertFalse(os.path.exists(os.path.join(self.env["XDG_DATA_HOME"], "app.quillory", "webview", "cache")))

    def test_a_torn_session_is_kept_aside_and_the_window_still_boots(self):
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory")
        os.makedirs(config)
        torn = '{"tabs":[{"id":"t1","content":"half a'
        with open(os.path.join(config, "session.json"), "w") as f:
            f.write(torn)
        app = self.launch()
        app.wait_for(r"window-ready main")
        app.wait_for(r"command rename_file main")
        aside = [name for name in os.listdir(config) if name.startswith("session.unreadable-")]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(config, aside[0])) as f:
            self.assertEqual(f.read(), torn)


if __name__ == "__main__":
    if not QUILLORY or not os.access(QUILLORY, os.X_OK):
        sys.exit("usage: desktop_test.py <path to quillory>")
    unittest.main(verbosity=2)
