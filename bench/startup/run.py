#!/usr/bin/env python3
"""Start-up benchmark: median time from process start to the document UI
reporting ready, next to the median for a minimal WebKitGTK window loading an
empty page from a custom scheme (the platform's floor), over 10 runs each,
interleaved. Usage: bench/startup/run.py [path to quillory]"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUNS = 10


def build_floor(out_dir):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout.split()
    exe = os.path.join(out_dir, "floor")
    subprocess.run(["g++", "-O2", "-std=c++20", os.path.join(HERE, "floor.cpp"), "-o", exe, *flags],
                   check=True)
    return exe


def time_until(cmd, marker, env):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace")
    try:
        for line in proc.stdout:
            if marker in line:
                return time.perf_counter() - start
        raise RuntimeError(f"{cmd[0]} ended without {marker!r}")
    finally:
        proc.kill()
        proc.wait()


def main():
    quillory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "host", "build", "quillory")
    work = tempfile.mkdtemp(prefix="qy-bench-")
    xvfb = subprocess.Popen(["Xvfb", ":77", "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        floor = build_floor(work)
        runtime = os.path.join(work, "run")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, DISPLAY=":77", HOME=work, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   QUILLORY_TRACE="1", NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        ours, base = [], []
        for _ in range(RUNS):
            ours.append(time_until([quillory], "window-ready main", env))
            base.append(time_until([floor], "ready", env))
        q, f = statistics.median(ours), statistics.median(base)
        print(f"quillory start to ready: median {q * 1000:.0f} ms over {RUNS} runs")
        print(f"floor (empty WebKitGTK page): median {f * 1000:.0f} ms over {RUNS} runs")
        print(f"ratio: {q / f:.2f}")
    finally:
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
