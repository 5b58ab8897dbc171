#!/usr/bin/env python3
"""A tab moved between windows of the real desktop program (WebKitGTK under
Xvfb, driven through WebDriver): from the drop_tab call until the receiving
window shows the tab's text, for a note of 5 MB and of 1 MB, next to the
same window reading the same note with read_text. The drop is sent as if by
a second window ("win-0"), with the pointer on the main window's tab strip,
so the main window (the one WebDriver drives) adopts it; each moved tab
has a title of its own and stays open. Runs interleaved;
median and range, and each median's ratio to read_text's.
Usage: bench/windows/desktop.py [quillory] [runs]"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "desktop"))
QUILLORY = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "host", "build", "quillory")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sys.argv[1:] = [QUILLORY]

from desktop_test import start_xvfb  # noqa: E402
from restart_test import BOOTED  # noqa: E402
from webdriver import WebDriver  # noqa: E402

SIZES = [("1 MB", 1_000_000), ("5 MB", 5_000_000)]

# Resolves with the ms from the drop until the moved tab is active with its text drawn.
MOVE = """
const [size, title, done] = arguments;
const content = 'moved text '.repeat(Math.ceil(size / 11)).slice(0, size);
const tab = {id: title, path: null, title, content, savedContent: '', format: 'md',
  inkRev: 0, savedInkRev: 0, sourceMode: false};
const shown = () => new Promise((resolve) => {
  const check = () => {
    const active = document.querySelector('.qy-tab.active .qy-tab-title-text')?.textContent;
    const line = document.querySelector('.qy-editor-scroll[data-active] .cm-content .cm-line');
    if (active === title && line && line.textContent.startsWith('moved text'))
      requestAnimationFrame(() => setTimeout(resolve));
    else requestAnimationFrame(check);
  };
  check();
});
(async () => {
  const door = await (await fetch('/__ipc/transfer_endpoint', {method: 'POST', body: '{}'})).json();
  const payload = JSON.stringify(tab);
  const start = performance.now();
  const r = await fetch(door.url + '/__ipc/drop_tab', {method: 'POST', headers: {
    'X-Quillory-Window': 'win-0', 'X-Quillory-Token': door.token,
    'X-Quillory-Args': encodeURIComponent(JSON.stringify({$payload: 'payload'})),
    'Content-Type': 'application/octet-stream'}, body: payload});
  const reply = await r.text();
  if (reply !== '"adopted"') throw new Error('drop_tab: ' + reply);
  await shown();
  return performance.now() - start;
})().then(done, (e) => done({error: String(e)}));
"""

READ = """
const [path, done] = arguments;
const start = performance.now();
window.quilloryFiles.readText(path).then(() => done(performance.now() - start), (e) => done({error: String(e)}));
"""

def summary(samples):
    return f"{statistics.median(samples):9.1f} ({min(samples):.0f}-{max(samples):.0f})"


def timed(page, script, *args):
    ms = page.execute_async(script, *args)
    if isinstance(ms, dict):
        raise RuntimeError(ms["error"])
    return ms


def main():
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="qy-bench-move-")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
    try:
        with WebDriver(QUILLORY, env) as page:
            page.wait_until(BOOTED)
            page.wait_until("return document.visibilityState === 'visible'")
            [window_id] = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quillory$"], env=env,
                                         capture_output=True, text=True, timeout=20).stdout.split()
            subprocess.run(["xdotool", "windowmove", "--sync", window_id, "0", "0"], env=env, timeout=20)
            subprocess.run(["xdotool", "mousemove", "500", "20"], env=env, timeout=20)
            print(f"{RUNS} interleaved runs; median (range) in ms; ratio of medians to read_text")
            print(f"{'size':6} {'tab move':>22} {'read_text':>22} {'ratio':>6}")
            for label, size in SIZES:
                note = os.path.join(home, f"note-{size}.md")
                with open(note, "w") as f:
                    f.write(("moved text " * (size // 11 + 1))[:size])
                moves, reads = [], []
                for run in range(RUNS):
                    reads.append(timed(page, READ, note))
                    moves.append(timed(page, MOVE, size, f"Moved {label} {run}"))
                ratio = statistics.median(moves) / statistics.median(reads)
                print(f"{label:6} {summary(moves):>22} {summary(reads):>22} {ratio:6.1f}", flush=True)
    finally:
        xvfb.terminate()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
