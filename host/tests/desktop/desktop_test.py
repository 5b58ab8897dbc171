#!/usr/bin/env python3
"""The real desktop program under Xvfb: the window maps, the document UI
boots, a second launch hands its file over, window placement survives a
restart and stays on the screen, and the window matches its desktop entry.
Launches during start-up, at once or right after the page's web process
died all open their files, and a file that cannot be opened says why. Under
a window manager, the page's title bar minimises, maximises, restores,
closes and moves the window.
Usage: desktop_test.py <path to quillory>"""

import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from webdriver import WebDriver, WebDriverError

QUILLORY = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
ARTIFACTS = os.environ.get("ARTIFACTS", tempfile.gettempdir())
BOOT_TIMEOUT = 60


def program_env(home, display):
    """The environment of one program run: its own home and folders under `home`, on `display`."""
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    return env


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
        self.env = program_env(self.home, self.display)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def wait_for_session_with(self, text):
        """Waits until a file in the configuration folder holds `text`."""
        config = self.env["XDG_CONFIG_HOME"]
        deadline = time.monotonic() + BOOT_TIMEOUT
        while True:
            for root, _, files in os.walk(config):
                for name in files:
                    try:
                        with open(os.path.join(root, name), "rb") as f:
                            if text.encode() in f.read():
                                return
                    except OSError:
                        pass
            if time.monotonic() > deadline:
                self.fail(f"no session file holds {text!r}")
            time.sleep(0.2)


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
        app.wait_for(r"command set_aside main")
        aside = [name for name in os.listdir(config) if name.startswith("session.unreadable-")]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(config, aside[0])) as f:
            self.assertEqual(f.read(), torn)


ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shell_ext", "linux",
                     "app.quillory.desktop")
TAB_TITLES = "return [...document.querySelectorAll('.qy-tabstrip .qy-tab-title-text')].map((t) => t.textContent)"
# The in-page error dialog on show, as [title, text], or null.
SHOWN_ERROR = """
const dialog = document.querySelector('.qy-dialog');
return dialog && [dialog.querySelector('h2').textContent, dialog.querySelector('p').textContent];
"""
BOOTED = "return !!document.querySelector('.qy-tab') && !!document.querySelector('.cm-content')"


class WindowButtonsTest(ProgramTestCase):
    """The title bar drawn by the page runs the window: its buttons minimise,
    maximise, restore and close (keeping unsaved text, or asking), and a drag
    on its spacer moves the window. Those are requests to a window manager,
    so this display runs one."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=cls.display),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait(10)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.env["QUILLORY_TRACE"] = "1"
        self.app = Program(self.env)

    def tearDown(self):
        self.app.stop()
        super().tearDown()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def visible_window(self):
        ids = self.xdotool("search", "--onlyvisible", "--name", "^Quillory$").split()
        return ids[-1] if ids else None

    def geometry(self, wid):
        out = self.xdotool("getwindowgeometry", wid)
        pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        return tuple(map(int, pos.groups())), tuple(map(int, size.groups()))

    def until(self, check, what, timeout=10):
        deadline = time.monotonic() + timeout
        while not check():
            if time.monotonic() > deadline:
                self.fail(what)
            time.sleep(0.1)

    def click_button(self, wid, index_from_right):
        """Clicks the window button `index_from_right` (0 = Close); each is 46 x 40 px."""
        _, (width, _) = self.geometry(wid)
        self.xdotool("mousemove", "--window", wid, str(width - 23 - 46 * index_from_right), "20",
                     "click", "1")

    def test_window_buttons_and_the_drag_spacer_run_the_window(self):
        self.app.wait_for(r"window-ready main")
        time.sleep(1.0)  # let the page paint its title bar
        wid = self.visible_window()
        self.assertIsNotNone(wid, "no visible window titled Quillory")
        (x, y), size = self.geometry(wid)
        self.assertEqual(size, (1100, 760))

        # The spacer lies left of the three window buttons.
        self.xdotool("mousemove", "--window", wid, str(size[0] - 46 * 3 - 60), "20", "mousedown", "1")
        for step in range(1, 11):
            self.xdotool("mousemove_relative", "--", "15", "10")
            time.sleep(0.05)
        self.xdotool("mouseup", "1")
        self.app.wait_for(r"command window_start_drag main")
        self.until(lambda: self.geometry(wid)[0] == (x + 150, y + 100), "the drag did not move the window")
        # The page has answered a press by now, so it is drawn.
        time.sleep(0.5)
        subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "title-bar.png")],
                       env=self.env, timeout=30)

        self.click_button(wid, 1)
        self.until(lambda: self.geometry(wid)[1] == (1400, 1000), "Maximize did not fill the screen")
        time.sleep(0.5)  # the page reads the new state from the resize notification
        self.click_button(wid, 1)
        self.until(lambda: self.geometry(wid)[1] == (1100, 760), "Restore did not restore the size")

        # A double press on the spacer maximises, and another restores.
        for expected in ((1400, 1000), (1100, 760)):
            time.sleep(0.5)
            self.xdotool("mousemove", "--window", wid, str(self.geometry(wid)[1][0] - 46 * 3 - 60), "20",
                         "click", "--repeat", "2", "--delay", "80", "1")
            self.until(lambda: self.geometry(wid)[1] == expected, f"a double press did not size to {expected}")

        self.click_button(wid, 2)
        self.until(lambda: self.visible_window() is None, "Minimize left the window shown")
        self.xdotool("windowactivate", wid)
        self.until(lambda: self.visible_window() == wid, "the minimised window did not come back")

        time.sleep(0.5)
        self.click_button(wid, 0)
        # Nothing is unsaved, so the close handling lets the window, and the program, go.
        self.app.wait_for(r"command window_close main")
        self.assertEqual(self.app.proc.wait(BOOT_TIMEOUT), 0)

    def type_into_document(self, wid, text):
        _, (width, height) = self.geometry(wid)
        self.xdotool("mousemove", "--window", wid, str(width // 2), str(height // 2), "click", "1")
        time.sleep(0.3)
        self.xdotool("type", "--delay", "40", text)

    def dimmed(self, wid):
        """Whether an empty spot of the document is darkened, as behind a dialog's backdrop."""
        (x, y), (width, height) = self.geometry(wid)
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x + width // 2}+{y + height - 60}",
                              "-depth", "8", "txt:-"], env=self.env, capture_output=True, text=True,
                             timeout=30).stdout
        red = re.search(r"\((\d+),", out.splitlines()[-1])
        return red is not None and int(red.group(1)) < 230

    def test_closing_with_unsaved_text_keeps_it_in_the_session_or_asks_when_it_would_be_lost(self):
        self.app.wait_for(r"window-ready main")
        time.sleep(2.0)  # let the page mount its editor
        wid = self.visible_window()
        marker = f"unsaved at close {os.getpid()}"
        self.type_into_document(wid, marker)
        # The page takes keys and clicks in separate queues: let the typing land first.
        time.sleep(1.0)
        # The main window keeps unsaved text in its session, so it closes without asking.
        self.click_button(wid, 0)
        self.assertEqual(self.app.proc.wait(BOOT_TIMEOUT), 0)
        self.wait_for_session_with(marker)

        # Without restoring the session the text would be lost: the window asks first.
        session = os.path.join(self.env["XDG_CONFIG_HOME"], "app.quillory", "session.json")
        with open(session) as f:
            state = json.load(f)
        state["settings"]["restoreSession"] = False
        with open(session, "w") as f:
            json.dump(state, f)
        self.app = Program(self.env)
        self.app.wait_for(r"window-ready main")
        time.sleep(2.0)
        wid = self.visible_window()
        self.type_into_document(wid, " and more")
        time.sleep(1.0)
        self.assertFalse(self.dimmed(wid), "the document is dimmed before anything asks")
        self.click_button(wid, 0)
        self.until(lambda: self.dimmed(wid), "closing did not ask")
        subprocess.run(["import", "-window", "root", os.path.join(ARTIFACTS, "close-question.png")],
                       env=self.env, timeout=30)
        self.xdotool("key", "Escape")
        self.until(lambda: not self.dimmed(wid), "Escape did not dismiss the question")
        time.sleep(0.5)
        self.assertIsNone(self.app.proc.poll(), "Escape closed the window")
        self.click_button(wid, 0)
        self.until(lambda: self.dimmed(wid), "closing again did not ask")
        # Enter presses the question's default button, "Close Without Saving".
        self.xdotool("key", "Return")
        self.assertEqual(self.app.proc.wait(BOOT_TIMEOUT), 0)


def processes():
    """(pid, name, parent pid) of every process that can be read."""
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        rest = stat[stat.rindex(")") + 2:].split()
        yield int(entry), stat[stat.index("(") + 1:stat.rindex(")")], int(rest[1])


class DrivenProgram(WebDriver):
    """The running instance, driven through WebKitWebDriver. The driver starts
    `launcher`, which may start several launches: whichever becomes the
    running instance serves the driver."""

    def __init__(self, launcher, env):
        super().__init__(launcher, env)
        self.runtime = env["XDG_RUNTIME_DIR"]

    def poll(self, script, timeout=BOOT_TIMEOUT):
        """Runs a script until it returns a true value, which comes back; a
        page that is reloading answers with errors meanwhile."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.execute(script)
                if value:
                    return value
            except WebDriverError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError(f"page never satisfied: {script}")
            time.sleep(0.1)

    def titles(self):
        return self.execute(TAB_TITLES)

    def click(self, css):
        self._send("POST", self._path(f"element/{self.element(css)}/click"), {})

    def program_pid(self):
        """The running instance: the quillory process of this test's runtime folder."""
        for pid, name, _ in processes():
            if name != "quillory":
                continue
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if f"XDG_RUNTIME_DIR={self.runtime}".encode() in environ:
                return pid
        raise AssertionError("no quillory process runs")

    def close(self):
        try:
            pid = self.program_pid()
        except AssertionError:
            pid = None
        super().close()
        # Launched by a desktop-entry launcher, it is no child of the driver's group.
        if pid is not None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class HandOverTest(ProgramTestCase):
    """Files named by launches reach the running program's window whenever
    they come: during its start-up, at once, or right after its page died."""

    NOTES = ("a.md", "b.md", "c.md")

    def setUp(self):
        super().setUp()
        self.work = os.path.join(self.home, "work")
        os.makedirs(self.work)
        for name in self.NOTES:
            with open(os.path.join(self.work, name), "w") as f:
                f.write(f"# {name}\n")
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.close()
        super().tearDown()

    def note(self, name):
        return os.path.join(self.work, name)

    def drive(self, *lines):
        """Drives the instance that the shell `lines` start; the driver's
        arguments are in "$@". The launcher stays while the instance runs."""
        launcher = os.path.join(self.home, "launcher.sh")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\n" + "\n".join(lines) + "\nsleep 3600\n")
        os.chmod(launcher, 0o755)
        program = DrivenProgram(launcher, self.env)
        self.programs.append(program)
        return program

    def launches(self, gap):
        """One launch per note, `gap` seconds apart."""
        lines = []
        for name in self.NOTES:
            if lines and gap:
                lines.append(f"sleep {gap}")
            lines.append(f'{shlex.quote(QUILLORY)} "$@" {shlex.quote(self.note(name))} &')
        return lines

    def assert_opens_every_note(self, program):
        program.poll(BOOTED)
        # At once, any of the launches may be the one that runs; its note comes first.
        want = json.dumps(sorted(["Untitled-1", *self.NOTES]), separators=(",", ":"))
        try:
            program.poll(f"const t = (() => {{ {TAB_TITLES} }})(); return JSON.stringify([...t].sort()) === {json.dumps(want)}",
                         timeout=30)
        except AssertionError:
            self.fail(f"tabs {program.titles()}, want {want}")

    def test_three_launches_at_once_open_every_file(self):
        self.assert_opens_every_note(self.drive(*self.launches(0)))

    def test_launches_0_3_s_apart_during_start_up_open_every_file(self):
        self.assert_opens_every_note(self.drive(*self.launches(0.3)))

    def test_launches_1_s_apart_during_start_up_open_every_file(self):
        self.assert_opens_every_note(self.drive(*self.launches(1)))

    def test_a_desktop_entry_launch_with_three_files_opens_every_file(self):
        # The installed entry, running this build with the driver's arguments.
        with open(ENTRY) as f:
            entry = (f.read().replace("TryExec=quillory", f"TryExec={QUILLORY}")
                     .replace("Exec=quillory ", f"Exec={shlex.quote(QUILLORY)} --automation "))
        path = os.path.join(self.home, "app.quillory.desktop")
        with open(path, "w") as f:
            f.write(entry)
        notes = " ".join(shlex.quote(self.note(name)) for name in self.NOTES)
        self.assert_opens_every_note(self.drive(f"gio launch {shlex.quote(path)} {notes}"))

    def test_files_that_cannot_open_at_launch_or_by_a_later_launch_say_why(self):
        missing = self.note("missing.md")
        folder = self.note("folder.md")
        os.makedirs(folder)
        program = self.drive(f'exec {shlex.quote(QUILLORY)} "$@" {shlex.quote(missing)}')
        program.poll(BOOTED)
        for path, text, launch in [
            (missing, f"Failed to read {missing}: No such file or directory (os error 2)", None),
            (folder, f"Failed to read {folder}: Is a directory (os error 21)", [QUILLORY, folder]),
        ]:
            if launch:
                subprocess.run(launch, env=self.env, timeout=30, check=True)
            self.assertEqual(program.poll(SHOWN_ERROR, timeout=30), ["Could not open", text])
            program.click(".qy-dialog [data-default]")
            program.poll("return !document.querySelector('.qy-dialog')", timeout=10)
        self.assertEqual(program.titles(), ["Untitled-1"])

    def test_a_file_handed_over_right_after_the_web_process_died_opens_in_the_restored_window(self):
        program = self.drive(f'exec {shlex.quote(QUILLORY)} "$@"')
        program.poll(BOOTED)
        marker = f"typed before the crash {os.getpid()}"
        program.type_text(marker)
        self.wait_for_session_with(marker)

        pid = program.program_pid()
        # The kernel keeps 15 characters of a process name.
        web = [child for child, name, parent in processes() if parent == pid and name == "WebKitWebProcess"[:15]]
        self.assertTrue(web, "the program has no web process")
        for child in web:
            os.kill(child, signal.SIGKILL)
        note = self.note("a.md")
        second = subprocess.run([QUILLORY, note], env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)

        # The driver's session ends with the page it drove; the session the
        # new page writes shows what it holds: the note opened beside the
        # restored text.
        self.wait_for_session_with(json.dumps(note)[1:-1])
        self.wait_for_session_with(marker)
        self.assertEqual(program.program_pid(), pid)


if __name__ == "__main__":
    if not QUILLORY or not os.access(QUILLORY, os.X_OK):
        sys.exit("usage: desktop_test.py <path to quillory>")
    unittest.main(verbosity=2)
