#!/usr/bin/env python3
"""Spell-checking benchmark: spell_check on 2000 distinct words of real
English text (the license texts every Debian system carries), next to
`hunspell -l` on the same words with the same dictionary, 15 runs each,
interleaved. Two figures for spell_check: the first call of a process, which
loads the dictionary as hunspell does (hunspell's time also includes
starting its process), and a later call, as the running program makes them
with the dictionary kept. Usage: bench/spellcheck/run.py [host build folder]"""

import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUNS = 15
WORDS = 2000


def distinct_words():
    seen = {}
    for path in sorted(glob.glob("/usr/share/common-licenses/*")):
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                for word in re.findall(r"[A-Za-z]+(?:'[A-Za-z]+)*", f.read()):
                    seen.setdefault(word, None)
    words = list(seen)[:WORDS]
    if len(words) < WORDS:
        sys.exit(f"only {len(words)} distinct words in the license texts")
    return words


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "host", "build")
    for step in (["cmake", build], ["cmake", "--build", build, "--target", "spell_bench", "-j2"]):
        subprocess.run(step, check=True, stdout=subprocess.DEVNULL)
    bench = os.path.join(build, "spell_bench")
    work = tempfile.mkdtemp(prefix="qy-spell-bench-")
    try:
        words_file = os.path.join(work, "words.txt")
        with open(words_file, "w") as f:
            f.write("\n".join(distinct_words()) + "\n")
        # An empty personal word list, so both sides judge by the dictionary alone.
        env = dict(os.environ, ENCHANT_CONFIG_DIR=os.path.join(work, "enchant"))
        os.makedirs(env["ENCHANT_CONFIG_DIR"])

        first, later, theirs = [], [], []
        for _ in range(RUNS):
            first_us, later_us, misspelled = map(int, subprocess.run(
                [bench, words_file], env=env, capture_output=True, text=True, check=True).stdout.split())
            first.append(first_us / 1e6)
            later.append(later_us / 1e6)
            with open(words_file, "rb") as f:
                start = time.perf_counter()
                out = subprocess.run(["hunspell", "-l", "-i", "utf-8", "-d", "en_US"], stdin=f,
                                     capture_output=True, env=env, check=True).stdout
                theirs.append(time.perf_counter() - start)
            their_misspelled = len(out.split())

        f, l, h = statistics.median(first), statistics.median(later), statistics.median(theirs)
        print(f"words: {WORDS} distinct; misspelled: spell_check {misspelled}, hunspell -l {their_misspelled}")
        print(f"spell_check, first call (loads the dictionary): median {f * 1000:.1f} ms over {RUNS} runs")
        print(f"spell_check, later call (dictionary kept): median {l * 1000:.1f} ms over {RUNS} runs")
        print(f"hunspell -l (process and dictionary load included): median {h * 1000:.1f} ms over {RUNS} runs")
        print(f"ratio spell_check / hunspell -l: first call {f / h:.2f}, later call {l / h:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
