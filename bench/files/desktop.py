#!/usr/bin/env python3
"""File commands in the real desktop program (WebKitGTK under Xvfb, driven
through WebDriver): read_text, write_text, read_binary and write_binary of a
1 MiB and a 64 MiB file from the page, the way the document UI sends them
(the host bridge, which carries large payloads over the loopback transfer
endpoint) and over the page's own scheme alone (how every command went
before the endpoint), each against `cp` of the same file. Runs are
interleaved (cp, scheme, bridge, cp, ...); median and range of each, and
the medians as ratios to cp's.
Usage: bench/files/desktop.py [quillory] [runs]"""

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
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sys.argv[1:] = [QUILLORY]

from desktop_test import start_xvfb  # noqa: E402
from webdriver import PAGE_FRAME_JS, WebDriver  # noqa: E402

SIZES = [("1 MiB", 1 << 20), ("64 MiB", 64 << 20)]
OPERATIONS = ["write_text", "read_text", "write_binary", "read_binary"]

# One operation, timed in the page; the data to write is made before the clock starts.
TIMED = """
const [route, op, target, size, done] = arguments;
const frame = PAGE_FRAME_JS;
const scheme = async (command, body, type, read) => {
  const r = await fetch('/__ipc/' + command, {method: 'POST', headers: {'Content-Type': type}, body});
  if (r.status !== 200) throw new Error(await r.text());
  return read(r);
};
const framed = 'application/x-quillory-frame', json = 'application/json';
const files = window.quilloryFiles;
const text = op === 'write_text' ? 'x'.repeat(size) : '';
const bytes = op === 'write_binary' ? new Uint8Array(size).fill(120) : null;
const run = {
  scheme: {
    write_text: () => scheme('write_text', frame({path: target}, 'content', text), framed, (r) => r.text()),
    read_text: () => scheme('read_text', JSON.stringify({path: target}), json, (r) => r.text()),
    write_binary: () => scheme('write_binary', frame({path: target}, 'data', bytes), framed, (r) => r.text()),
    read_binary: () => scheme('read_binary', JSON.stringify({path: target}), json, (r) => r.arrayBuffer()),
  },
  bridge: {
    write_text: () => files.writeText(target, text),
    read_text: () => files.readText(target),
    write_binary: () => files.writeBinary(target, bytes),
    read_binary: () => files.readBinary(target),
  },
}[route][op];
const start = performance.now();
run().then(() => done(performance.now() - start), (e) => done({error: String(e)}));
""".replace("PAGE_FRAME_JS", PAGE_FRAME_JS)


def cp_ms(source, folder):
    start = time.perf_counter()
    subprocess.run(["cp", source, os.path.join(folder, "cp-copy")], check=True)
    return (time.perf_counter() - start) * 1000


def summary(samples):
    return f"{statistics.median(samples):9.1f} ({min(samples):.0f}-{max(samples):.0f})"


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
            page.wait_until("return document.readyState === 'complete' && !!window.quilloryFiles")
            print(f"{RUNS} interleaved runs; median (range) in ms; ratio of medians to cp")
            print(f"{'operation':13} {'size':7} {'cp':>20} {'scheme':>20} {'bridge':>20}"
                  f" {'scheme/cp':>9} {'bridge/cp':>9}")
            for label, size in SIZES:
                source = os.path.join(home, f"source-{size}")
                with open(source, "wb") as f:
                    f.write(b"x" * size)
                target = os.path.join(home, f"page-{size}.md")
                shutil.copyfile(source, target)
                for op in OPERATIONS:
                    times = {"cp": [], "scheme": [], "bridge": []}
                    for _ in range(RUNS):
                        times["cp"].append(cp_ms(source, home))
                        for route in ("scheme", "bridge"):
                            ms = page.execute_async(TIMED, route, op, target, size)
                            if isinstance(ms, dict):
                                raise RuntimeError(f"{route} {op}: {ms['error']}")
                            times[route].append(ms)
                    cp = statistics.median(times["cp"])
                    print(f"{op:13} {label:7} {summary(times['cp']):>20} {summary(times['scheme']):>20}"
                          f" {summary(times['bridge']):>20} {statistics.median(times['scheme']) / cp:9.1f}"
                          f" {statistics.median(times['bridge']) / cp:9.1f}", flush=True)
    finally:
        xvfb.terminate()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
