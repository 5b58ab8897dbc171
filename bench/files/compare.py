#!/usr/bin/env python3
"""Two builds of the desktop program side by side (each under its own Xvfb,
driven through WebDriver), for a before/after of the file commands as the
document UI sends them (the host bridge): write_text, read_text,
write_binary and read_binary of an 8 MiB and a 64 MiB file. Each run does
cp, then the operation in one build, then in the other, alternating which
goes first, so that load on the machine falls on both alike. Median and
range per build, the medians as ratios to cp's, and the growth from 8 to
64 MiB (8.0 when the time grows with the size).
Usage: bench/files/compare.py <before quillory> <after quillory> [runs]"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "desktop"))
BUILDS = {"before": os.path.abspath(sys.argv[1]), "after": os.path.abspath(sys.argv[2])}
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
sys.argv[1:] = [BUILDS["after"]]

from desktop_test import start_xvfb  # noqa: E402
from webdriver import WebDriver  # noqa: E402

SIZES = [("8 MiB", 8 << 20), ("64 MiB", 64 << 20)]
OPERATIONS = ["write_text", "read_text", "write_binary", "read_binary"]

# One operation through the bridge, timed in the page; the data to write is made before the clock starts.
TIMED = """
const [op, target, size, done] = arguments;
const files = window.quilloryFiles;
const text = op === 'write_text' ? 'x'.repeat(size) : '';
const bytes = op === 'write_binary' ? new Uint8Array(size).fill(120) : null;
const run = {
  write_text: () => files.writeText(target, text),
  read_text: () => files.readText(target),
  write_binary: () => files.writeBinary(target, bytes),
  read_binary: () => files.readBinary(target),
}[op];
const start = performance.now();
run().then(() => done(performance.now() - start), (e) => done({error: String(e)}));
"""


def cp_ms(source, folder):
    start = time.perf_counter()
    subprocess.run(["cp", source, os.path.join(folder, "cp-copy")], check=True)
    return (time.perf_counter() - start) * 1000


def summary(samples):
    return f"{statistics.median(samples):8.0f} ({min(samples):.0f}-{max(samples):.0f})"


def start(binary, home):
    xvfb, display = start_xvfb()
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
    page = WebDriver(binary, env)
    page.wait_until("return document.readyState === 'complete' && !!window.quilloryFiles")
    return xvfb, page


def main():
    work = tempfile.mkdtemp(prefix="qy-bench-compare-")
    running = {}
    try:
        for name, binary in BUILDS.items():
            home = os.path.join(work, name)
            os.makedirs(home)
            running[name] = start(binary, home)
        print(f"{RUNS} interleaved runs; median (range) in ms; ratio of medians to cp")
        print(f"{'operation':13} {'size':7} {'cp':>18} {'before':>22} {'after':>22} {'before/cp':>9} {'after/cp':>9}")
        medians = {}
        for label, size in SIZES:
            source = os.path.join(work, f"source-{size}")
            with open(source, "wb") as f:
                f.write(b"x" * size)
            targets = {}
            for name in BUILDS:
                targets[name] = os.path.join(work, name, f"page-{size}.md")
                shutil.copyfile(source, targets[name])
            for op in OPERATIONS:
                times = {"cp": [], "before": [], "after": []}
                for run in range(RUNS):
                    times["cp"].append(cp_ms(source, work))
                    order = list(BUILDS) if run % 2 == 0 else list(reversed(BUILDS))
                    for name in order:
                        ms = running[name][1].execute_async(TIMED, op, targets[name], size)
                        if isinstance(ms, dict):
                            raise RuntimeError(f"{name} {op}: {ms['error']}")
                        times[name].append(ms)
                cp = statistics.median(times["cp"])
                for name in BUILDS:
                    medians[(name, op, size)] = statistics.median(times[name])
                print(f"{op:13} {label:7} {summary(times['cp']):>18} {summary(times['before']):>22}"
                      f" {summary(times['after']):>22} {medians[('before', op, size)] / cp:9.1f}"
                      f" {medians[('after', op, size)] / cp:9.1f}", flush=True)
        print("growth 8 -> 64 MiB (median 64 / median 8):")
        for op in OPERATIONS:
            growth = {name: medians[(name, op, 64 << 20)] / medians[(name, op, 8 << 20)] for name in BUILDS}
            print(f"  {op:13} before {growth['before']:5.1f}  after {growth['after']:5.1f}")
    finally:
        for xvfb, page in running.values():
            page.close()
            xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
