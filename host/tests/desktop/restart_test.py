#!/usr/bin/env python3
"""The real desktop program picks up where the user left off: typed text,
titles, unsaved state and the active tab come back after the window is
closed or the process is killed, also soon after the last key with a large
note open and right after a save; a file changed while the program was
closed comes back as it is now, or marked when the tab had unsaved changes;
with session restore off only the settings come back; a damaged session is
kept aside, named in a notice, and the window starts clean. Driven through
WebDriver under Xvfb with real key input and real closes.
Usage: restart_test.py <path to quillory>"""

import ctypes
import json
import os
import re
import signal
import stat
import subprocess
import sys
import time
import unittest

import desktop_test  # takes the program's path from the command line
from desktop_test import ProgramTestCase
from webdriver import WebDriver

QUILLORY = desktop_test.QUILLORY
WAIT = 30

# What the user sees of the tabs: strip order, title, unsaved dot, selection.
TAB_BY_TITLE = """
return [...document.querySelectorAll('.qy-tabstrip .qy-tab')].find(
  (tab) => tab.querySelector('.qy-tab-title-text').textContent === arguments[0]);
"""

TABS = """
return [...document.querySelectorAll('.qy-tabstrip .qy-tab')].map((tab) => ({
  title: tab.querySelector('.qy-tab-title-text').textContent,
  dirty: tab.querySelector('.qy-tab-dot') !== null,
  active: tab.getAttribute('aria-selected') === 'true',
}));
"""
EDITOR_TEXT = """
const lines = document.querySelectorAll('.qy-editor-scroll[data-active] .cm-content .cm-line');
return [...lines].map((line) => line.textContent).join('\\n');
"""
BOOTED = "return !!document.querySelector('.qy-tab') && !!document.querySelector('.cm-content')"
NOTICES = "return [...document.querySelectorAll('.qy-notice')].map((notice) => notice.textContent)"
CHANGED_MARKS = "return [...document.querySelectorAll('.qy-tab-changed')].map((mark) => mark.getAttribute('aria-label'))"
MB = 1024 * 1024


def large_note(size):
    line = "A line of a large note, long enough to look like prose in a real document.\n"
    return (line * (size // len(line) + 1))[:size]


class Window(WebDriver):
    """The main window of one program run, driven as a user would."""

    def __init__(self, env, *args):
        super().__init__(QUILLORY, env, args=("--automation", *args))
        try:
            self.wait_until(BOOTED)
        except BaseException:
            self.close()
            raise

    def save(self):
        """Ctrl+S in the active tab's editor."""
        self.type_text("\ue009s\ue000")

    def wait_for_active_tab(self, title):
        self.wait_until(f"return document.querySelector('.qy-tab.active .qy-tab-title-text')?.textContent === "
                        f"{json.dumps(title)} && !!document.querySelector('.qy-editor-scroll[data-active] .cm-content')")

    def click_tab(self, title):
        # The strip holds more than tabs (groups, arrows): find the tab by its title.
        element = next(iter(self.execute(TAB_BY_TITLE, title).values()))
        # The page may be ready a moment before its window is shown.
        self.wait_until("return document.visibilityState === 'visible' && innerWidth > 0;")
        self._send("POST", self._path(f"element/{element}/click"), {})
        self.wait_for_active_tab(title)

    def tabs(self):
        return self.execute(TABS)

    def accept_dialog(self, title):
        """Clicks the default button of the page's dialog titled `title`, the only one open."""
        dialog = f"[...document.querySelectorAll('.qy-dialog')].find((d) => d.querySelector('h2')?.textContent === {json.dumps(title)})"
        self.wait_until(f"return !!{dialog}")
        button = self.element(".qy-dialog [data-default]")
        self._send("POST", self._path(f"element/{button}/click"), {})
        self.wait_until(f"return !{dialog}")

    def editor_text(self):
        return self.execute(EDITOR_TEXT)

    def active_title(self):
        return next(tab["title"] for tab in self.tabs() if tab["active"])

    def shown(self):
        """Every tab's title, unsaved state and editor text, visiting each in
        turn, and the title of the tab that was active."""
        active = self.active_title()
        state = []
        for tab in self.tabs():
            self.click_tab(tab["title"])
            state.append({"title": tab["title"], "dirty": tab["dirty"], "text": self.editor_text()})
        self.click_tab(active)
        return state, active

    def program_pid(self):
        """The quillory process the driver started."""
        for pid, name, parent in desktop_test.processes():
            if parent == self.driver.pid and name == "quillory":
                return pid
        raise AssertionError("the driver started no quillory process")


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for(condition, message, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(message)
        time.sleep(0.1)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_like_a_window_manager(display, window):
    """Sends WM_DELETE_WINDOW, as a window manager does for its close button."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        event = XEvent()
        message = event.xclient
        message.type = 33  # ClientMessage
        message.window = window
        message.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", False)
        message.format = 32
        message.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", False)
        message.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, window, False, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class RestartTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.config = os.path.join(self.home, "config", "app.quillory")
        self.note = os.path.join(self.home, "note.md")
        with open(self.note, "w") as f:
            f.write("Saved line\n")
        self.windows = []

    def tearDown(self):
        for window in self.windows:
            window.close()
        super().tearDown()

    def start(self, *args):
        window = Window(self.env, *args)
        self.windows.append(window)
        # A file named at launch opens once the window is up, as the active tab.
        for path in args:
            window.wait_for_active_tab(os.path.basename(path))
        return window

    def session_path(self):
        return os.path.join(self.config, "session.json")

    def session(self):
        try:
            with open(self.session_path(), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def close_window(self, window):
        pid = window.program_pid()
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillory$"],
                             env=self.env, capture_output=True, text=True, timeout=10).stdout.split()
        self.assertEqual(len(ids), 1, "expected exactly one visible Quillory window")
        close_like_a_window_manager(self.display, int(ids[0]))
        wait_for(lambda: not running(pid), "the program did not end after its window was closed")
        window.close()

    def kill(self, window):
        pid = window.program_pid()
        os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not running(pid), "the killed program is still running")
        window.close()

    def texts_path(self, name):
        return os.path.join(self.config, "session-texts", name)

    def session_contents(self):
        """The unsaved texts the session holds: in the tabs' texts files, or in
        session.json itself as older versions wrote it."""
        session = self.session()
        contents = []
        for tab in session["tabs"] if session else []:
            if "texts" in tab:
                try:
                    with open(self.texts_path(tab["texts"]), encoding="utf-8") as f:
                        contents.append(json.load(f)["content"])
                except (OSError, ValueError):
                    pass
            elif "content" in tab:
                contents.append(tab["content"])
        return contents

    def active_title(self):
        """The title of the tab session.json names active."""
        session = self.session() or {}
        return next((tab.get("title") for tab in session.get("tabs", []) if tab.get("id") == session.get("activeId")),
                    None)

    def wait_until_written(self, texts):
        """Waits until the session writer has put every text on disk."""
        written = lambda: all(text in self.session_contents() for text in texts)
        wait_for(written, f"the session never held {texts!r}: {self.session()!r}")


    def file_text(self, path):
        with open(path, encoding="utf-8", newline="") as f:
            return f.read()

    def edit_untitled_and_note(self, window, order):
        """Types into the untitled tab and, unsaved, into the launch file, in the order given."""
        typed = {"Untitled-1": "Kept across restarts", "note.md": "Typed into note "}
        for title in order:
            window.click_tab(title)
            window.type_text(typed[title])
        state, active = window.shown()
        self.assertEqual(active, order[-1])
        self.assertEqual([(tab["title"], tab["dirty"]) for tab in state], [("Untitled-1", True), ("note.md", True)])
        by_title = {tab["title"]: tab["text"] for tab in state}
        self.assertEqual(by_title["Untitled-1"], typed["Untitled-1"])
        # A new editor starts with the caret at the top of the file.
        self.assertEqual(by_title["note.md"], typed["note.md"] + "Saved line\n",
                         "keys typed into the file's tab did not land in order at the caret")
        return state, active

    def check_restart(self, ending, order):
        first = self.start(self.note)
        state, active = self.edit_untitled_and_note(first, order)
        ending(first, state)
        with open(self.note) as f:
            self.assertEqual(f.read(), "Saved line\n", "the unsaved text reached the file")

        again = self.start()
        expected = [{"title": tab["title"], "dirty": tab["dirty"], "active": tab["title"] == active}
                    for tab in state]
        self.assertEqual(again.tabs(), expected, "tabs, titles, unsaved state or the active tab did not come back")
        self.assertEqual(again.shown(), (state, active), "the typed texts did not come back")
        # Opening the file put it in the recent files, a setting that must
        # survive the restart as well.
        self.close_window(again)
        self.assertEqual(self.session()["settings"]["recentFiles"], [self.note])

    def test_unsaved_tabs_come_back_after_the_window_is_closed(self):
        # The close writes the session on its way out, however fast it follows the last key.
        self.check_restart(lambda window, state: self.close_window(window), ["Untitled-1", "note.md"])

    def test_unsaved_tabs_come_back_after_the_process_is_killed(self):
        # A killed process has only what the writer put down after the last pause in typing.
        def kill_once_written(window, state):
            self.wait_until_written([tab["text"] for tab in state])
            # The texts files go down before session.json, which names the active tab.
            active = window.shown()[1]
            wait_for(lambda: self.active_title() == active, f"the session never named {active!r} active")
            self.kill(window)
        self.check_restart(kill_once_written, ["note.md", "Untitled-1"])

    def test_with_restore_off_only_the_settings_come_back(self):
        os.makedirs(self.config)
        with open(self.session_path(), "w") as f:
            json.dump({"tabs": [], "activeId": None, "settings": {"restoreSession": False, "fontSize": 21}}, f)
        first = self.start(self.note)
        first.click_tab("Untitled-1")
        first.type_text("Not kept")
        typed_at = time.time()
        self.assertTrue(first.tabs()[0]["dirty"])
        wait_for(lambda: os.stat(self.session_path()).st_mtime > typed_at,
                 "the session writer never wrote after the last key")
        self.kill(first)
        session = self.session()
        self.assertEqual((session["tabs"], session["activeId"]), ([], None))
        self.assertEqual((session["settings"]["restoreSession"], session["settings"]["fontSize"]), (False, 21))

        again = self.start()
        self.assertEqual(again.tabs(), [{"title": "Untitled-1", "dirty": False, "active": True}])
        self.assertEqual(again.editor_text(), "")
        font_size = again.execute("return document.querySelector('.qy-editor-scroll[data-active]')"
                                  ".style.getPropertyValue('--qy-font-size')")
        self.assertEqual(font_size, "21px", "the stored settings did not come back")

    def test_a_torn_session_starts_clean_and_is_kept_under_a_dated_name(self):
        os.makedirs(self.config)
        torn = '{"tabs":[{"id":"t1","path":null,"title":"Lost","content":"half a'
        with open(self.session_path(), "w") as f:
            f.write(torn)
        before = time.strftime("%Y%m%d-%H%M%S")
        window = self.start()
        after = time.strftime("%Y%m%d-%H%M%S")
        self.assertEqual(window.tabs(), [{"title": "Untitled-1", "dirty": False, "active": True}])
        self.assertEqual(window.editor_text(), "")

        aside = [name for name in os.listdir(self.config) if name.startswith("session.unreadable-")]
        self.assertEqual(len(aside), 1, os.listdir(self.config))
        match = re.fullmatch(r"session\.unreadable-(\d{8}-\d{6})-\d+\.json", aside[0])
        self.assertTrue(match, aside[0])
        self.assertTrue(before <= match.group(1) <= after, (before, aside[0], after))
        with open(os.path.join(self.config, aside[0])) as f:
            self.assertEqual(f.read(), torn)
        notices = window.execute(NOTICES)
        self.assertEqual(len(notices), 1, notices)
        self.assertIn(os.path.join(self.config, aside[0]), notices[0], "the notice does not name the kept file")

        # The next change writes a sound session beside the kept file.
        window.type_text("Fresh start")
        self.wait_until_written(["Fresh start"])
        with open(os.path.join(self.config, aside[0])) as f:
            self.assertEqual(f.read(), torn)

    def test_a_session_written_as_one_file_still_restores(self):
        os.makedirs(self.config)
        tab = {"id": "t1", "path": None, "title": "Untitled-1", "content": "Old form text", "savedContent": "",
               "inkRev": 0, "savedInkRev": 0, "format": "md", "sourceMode": False}
        with open(self.session_path(), "w") as f:
            json.dump({"tabs": [tab], "activeId": "t1", "settings": {"fontSize": 18}}, f)
        window = self.start()
        self.assertEqual(window.tabs(), [{"title": "Untitled-1", "dirty": True, "active": True}])
        self.assertEqual(window.editor_text(), "Old form text")
        # The next write moves the text into the tab's own file.
        window.type_text("New ")
        self.wait_until_written(["New Old form text"])
        self.assertNotIn("content", self.session()["tabs"][0])
        self.assertEqual(window.execute(NOTICES), [], "a sound session was reported as damaged")

    def test_damaged_sessions_are_each_kept_aside_and_later_writes_work(self):
        os.makedirs(os.path.join(self.config, "session.json"))
        kept = set()
        # Typed texts stay free of quotes, which the editor pairs.
        for damage in ("a folder in the place of the file", "recent files that are not a list"):
            if damage.startswith("recent"):
                with open(self.session_path(), "w") as f:
                    json.dump({"tabs": [], "activeId": None, "settings": {"recentFiles": "x"}}, f)
            window = self.start()
            notices = window.execute(NOTICES)
            names = {name for name in os.listdir(self.config) if name.startswith("session.unreadable-")}
            self.assertEqual(len(names), len(kept) + 1, (damage, names))
            new = (names - kept).pop()
            kept = names
            self.assertIn(os.path.join(self.config, new), " ".join(notices), damage)
            window.type_text(f"After {damage}")
            self.wait_until_written([f"After {damage}"])
            self.kill(window)
        # The repaired session works: opening a file puts it first in the recent files.
        window = self.start(self.note)
        self.close_window(window)
        self.assertEqual(self.session()["settings"]["recentFiles"], [self.note])

    def test_text_typed_beside_a_large_note_survives_a_kill_soon_after_the_last_key(self):
        big = os.path.join(self.home, "big.md")
        with open(big, "w") as f:
            f.write(large_note(5 * MB))
        window = self.start(big)
        window.type_text("Edited big note ")
        window.click_tab("Untitled-1")
        window.type_text("Typed beside a large note")
        time.sleep(2.5)
        self.kill(window)

        self.assertLess(os.path.getsize(self.session_path()), 64 * 1024, "session.json carries the texts")
        self.assertEqual(stat.S_IMODE(os.stat(self.config).st_mode), 0o700)
        for name in ["session.json", *(os.path.join("session-texts", n) for n in os.listdir(self.texts_path("")))]:
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.config, name)).st_mode), 0o600, name)

        again = self.start()
        self.assertEqual(again.active_title(), "Untitled-1")
        self.assertEqual(again.editor_text(), "Typed beside a large note")
        self.assertEqual([(tab["title"], tab["dirty"]) for tab in again.tabs()],
                         [("Untitled-1", True), ("big.md", True)])
        again.click_tab("big.md")
        self.assertTrue(again.editor_text().startswith("Edited big note A line"), again.editor_text()[:80])

    def test_a_kill_right_after_a_save_brings_back_the_saved_text_and_later_saves_work(self):
        big = os.path.join(self.home, "big.md")
        original = large_note(5 * MB)
        with open(big, "w") as f:
            f.write(original)
        window = self.start(big)
        window.type_text("Saved first. ")
        window.save()
        wait_for(lambda: self.file_text(big).startswith("Saved first. "), "the save never reached the disk")
        time.sleep(0.5)
        self.kill(window)

        again = self.start()
        again.click_tab("big.md")
        self.assertEqual([tab for tab in again.tabs() if tab["title"] == "big.md"][0]["dirty"], False)
        self.assertTrue(again.editor_text().startswith("Saved first. A line"), again.editor_text()[:80])
        again.type_text("Then more. ")
        again.save()
        wait_for(lambda: self.file_text(big) == "Then more. Saved first. " + original,
                 "the next save after the restart failed")

    def test_a_file_replaced_while_closed_comes_back_with_its_new_text(self):
        window = self.start(self.note)
        self.close_window(window)
        with open(self.note + ".tmp", "w") as f:
            f.write("Replaced line\n")
        os.replace(self.note + ".tmp", self.note)

        again = self.start()
        again.click_tab("note.md")
        self.assertEqual(again.editor_text(), "Replaced line\n")
        self.assertEqual([tab["dirty"] for tab in again.tabs() if tab["title"] == "note.md"], [False])
        self.assertEqual(again.execute(CHANGED_MARKS), [])

    def test_an_unsaved_tab_whose_file_changed_is_marked_and_saves_over_it_after_confirming(self):
        window = self.start(self.note)
        window.type_text("Mine ")
        self.wait_until_written(["Mine Saved line\n"])
        self.kill(window)
        with open(self.note, "w") as f:
            f.write("Theirs\n")

        again = self.start()
        again.click_tab("note.md")
        self.assertEqual(again.execute(CHANGED_MARKS), ["note.md changed on disk"])
        self.assertEqual(again.editor_text(), "Mine Saved line\n")
        again.save()
        again.accept_dialog("File changed on disk")
        wait_for(lambda: self.file_text(self.note) == "Mine Saved line\n", "saving over the changed file failed")
        again.wait_until("return document.querySelectorAll('.qy-tab-changed, .qy-tab-dot').length === 0")


if __name__ == "__main__":
    if not QUILLORY or not os.access(QUILLORY, os.X_OK):
        sys.exit("usage: restart_test.py <path to quillory>")
    unittest.main(verbosity=2)
