#!/usr/bin/env python3
"""File commands in the real desktop program (WebKitGTK under Xvfb, driven
through WebDriver): read_text, write_text, read_binary and write_binary of a
1 MiB and a 64 MiB file from the page, each as a ratio to `cp` of the same
file in the same run (median of 5). Usage: bench/files/desktop.py [quillory]"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "desktop"))
QUILLORY = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "host", "build", "quillory")
sys.argv[1:] = [QUILLORY]

from desktop_test import start_xvfb  # noqa: E402
from webdriver import PAGE_FRAME_JS, WebDriver  # noqa: E402

RUNS = 5
SIZES = [("1 MiB", 1 << 20), ("64 MiB", 64 << 20)]

TIMED = """
const [target, size, runs, done] = arguments;
const frame = PAGE_FRAME_JS;
const call = async (command, body, type, read) => {
  const r = await fetch('/__ipc/' + command, {method: 'POST', headers: {'Content-Type': type}, body});
  if (r.status !== 200) throw new Error(await r.text());
  return read(r);
};
(async () => {
  const text = 'x'.repeat(size);
  const bytes = new Uint8Array(size).fill(120);
  const framed = 'application/x-quillory-frame', json = 'application/json';
  const ops = {
    write_text: () => call('write_text', frame({path: target}, 'content', text), framed, (r) => r.text()),
    read_text: () => call('read_text', JSON.stringify({path: target}), json, (r) => r.text()),
    write_binary: () => call('write_binary', frame({path: target}, 'data', bytes), framed, (r) => r.text()),
    read_binary: () => call('read_binary', JSON.stringify({path: target}), json, (r) => r.arrayBuffer()),
  };
  const out = {};
  for (const [name, op] of Object.entries(ops)) {
    const samples = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      await op();
      samples.push(performance.now() - start);
    }
    samples.sort((a, b) => a - b);
    out[name] = samples[Math.floor(runs / 2)];
  }
  done(out);
})().catch((e) => done({error: String(e)}));
""".replace("PAGE_FRAME_JS", PAGE_FRAME_JS)


def cp_ms(source, folder):
    samples = []
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(["cp", source, os.path.join(folder, "cp-copy")], check=True)
        samples.append((time.perf_counter() - start) * 1000)
    return statistics.median(samples)


def main():
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="qy-bench-desktop-")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
    try:
        with WebDriver(QUILLORY, env) as page:
            page.wait_until("return document.readyState === 'complete'")
            print("operation            size     quillory ms   cp ms   ratio")
            for label, size in SIZES:
                source = os.path.join(home, f"source-{size}")
                with open(source, "wb") as f:
                    f.write(b"x" * size)
                cp = cp_ms(source, home)
                times = page.execute_async(TIMED, os.path.join(home, f"page-{size}.md"), size, RUNS)
                if "error" in times:
                    raise RuntimeError(times["error"])
                for name, ms in times.items():
                    print(f"{name:20} {label:8} {ms:11.1f} {cp:7.1f} {ms / cp:7.2f}")
    finally:
        xvfb.terminate()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
