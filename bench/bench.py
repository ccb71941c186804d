#!/usr/bin/env python3
"""Times linemend against cat and paste on generated translation files.

Generates an original and a translation deterministically (one line of 2 to 14
words each, a comment every 50 lines, an empty line every 7), then runs
  linemend original translation          (writes fixed.txt)
  sh -c 'cat original translation > out'
  sh -c 'paste -d "\\n" original translation > out'
alternately, after a warm-up, each writing a new file (the old one is removed
before the clock starts: replacing a file costs the file system more than
writing a new one), and prints each command's median wall time, the
ratios, and linemend's peak resident memory as /usr/bin/time reports it (from
Debian's package "time"; a process forked from Python would count Python's own
pages).

  python3 bench/bench.py --linemend build/linemend [--lines N] [--runs N] [--dir D]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ("a an the of to in on at by is it we you he she go get set run map key "
         "gate inn bed day old new red sky sea war ice fire gold sword quest hero "
         "town door open save load menu exit help item shop north south castle").split()


def generate(path, lines, seed, newline, long_lines=False):
    rng = random.Random(seed)
    with open(path, "wb") as out:
        chunk = []
        for i in range(lines):
            if i % 50 == 0:
                chunk.append("// section %d" % (i // 50))
            if i % 7 == 6:
                chunk.append("")
            if long_lines:
                size = rng.randint(2048, 20480)
                text = (" ".join(rng.choices(WORDS, k=size // 5 + 1)))[:size]
            else:
                text = " ".join(rng.choices(WORDS, k=rng.randint(2, 14)))
            chunk.append(text)
            if len(chunk) >= 10000:
                out.write((newline.join(chunk) + newline).encode())
                chunk = []
        if chunk:
            out.write((newline.join(chunk) + newline).encode())


def timed(command, cwd, output):
    """Runs command after removing its output file; yields its wall time in seconds."""
    if os.path.exists(output):
        os.remove(output)
    start = time.perf_counter()
    status = subprocess.call(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: %s" % " ".join(command))
    return wall


def peak_memory_mib(command, cwd):
    """linemend's peak resident memory, or None without /usr/bin/time."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.split()[-1]) / 1024


def workload(name, folder, linemend, args, lines, newline, long_lines=False):
    original = os.path.join(folder, name + "-original.txt")
    translation = os.path.join(folder, name + "-translation.txt")
    generate(original, lines, 1, newline, long_lines)
    generate(translation, lines, 2, newline, long_lines)
    out = os.path.join(folder, "out.txt")
    fixed = os.path.join(folder, "fixed.txt")
    commands = {
        "linemend": ([linemend, original, translation], fixed),
        "cat": (["sh", "-c", 'cat "$0" "$1" > out.txt', original, translation], out),
        "paste": (["sh", "-c", 'paste -d "\\n" "$0" "$1" > out.txt', original, translation], out),
    }
    times = {key: [] for key in commands}
    for run in range(args.runs + 1):  # the first round warms the page cache
        for key, (command, output) in commands.items():
            wall = timed(command, folder, output)
            if run > 0:
                times[key].append(wall)
    peak = peak_memory_mib(commands["linemend"][0], folder)
    size = (os.path.getsize(original) + os.path.getsize(translation)) / 1e6
    median = {key: statistics.median(values) for key, values in times.items()}
    print("%s: 2 x %.0f MB, %d runs each, %d cores" % (name, size / 2, args.runs, os.cpu_count()))
    for key in commands:
        print("  %-9s median %7.3f s  (min %.3f, max %.3f)" %
              (key, median[key], min(times[key]), max(times[key])))
    print("  linemend/cat %.2f   linemend/paste %.2f   linemend peak RSS %s" %
          (median["linemend"] / median["cat"], median["linemend"] / median["paste"],
           "%.1f MiB" % peak if peak else "n/a (no /usr/bin/time)"))
    for path in (original, translation, out, fixed):
        os.remove(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linemend", required=True, help="the linemend binary to time")
    parser.add_argument("--lines", type=int, default=4_000_000, help="text lines per file")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each command")
    parser.add_argument("--only", choices=("crlf", "lf", "long"), help="run one workload")
    parser.add_argument("--dir", help="folder for the generated files (default: the system's temporary folder)")
    args = parser.parse_args()
    linemend = os.path.abspath(args.linemend)
    with tempfile.TemporaryDirectory(prefix="linemend-bench-", dir=args.dir) as folder:
        if args.only in (None, "crlf"):
            workload("crlf", folder, linemend, args, args.lines, "\r\n")
        if args.only in (None, "lf"):
            workload("lf", folder, linemend, args, args.lines, "\n")
        if args.only in (None, "long"):  # lines of 2 to 20 KiB, about the same size in all
            workload("long", folder, linemend, args, max(1, args.lines // 300), "\r\n", long_lines=True)


if __name__ == "__main__":
    main()
