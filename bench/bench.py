#!/usr/bin/env python3
"""Times linemend against cat and paste on generated translation files.

Generates an original and a translation deterministically for each workload
(the "catalogs" one is real text: every gettext catalog installed under
/usr/share/locale, one after another; "falls", "words30" and "markup" are
pairs whose quick features fall while their whole signatures look alike, on
which the report's judging after a fall would never rest), then times, side
by side in one run,
  linemend original translation          (writes fixed.txt)
  sh -c 'cat original translation > out'
  sh -c 'paste -d "\\n" original translation > out'
each writing a new file (the previous output is removed before every run:
replacing a file costs the file system more than writing a new one).

The files go to a RAM-backed folder (/dev/shm) where there is one, since the
write-back of hundreds of MB of new pages to a disk swamps what the programs
themselves cost; --dir keeps them on a disk folder instead.

With hyperfine installed (Debian's package "hyperfine") each workload is one
hyperfine call over the three commands, with a warm-up run and --prepare
removing the previous output; its Markdown tables go to --markdown. Without
it, the script alternates the commands itself. Either way it prints each
command's median wall time and its user + system time, the ratios, and
linemend's peak resident memory as /usr/bin/time reports it (Debian's package
"time"; a process forked from Python would count Python's own pages).

  python3 bench/bench.py --linemend build/linemend [--lines N] [--runs N] [--only W] [--dir D]
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = ("a an the of to in on at by is it we you he she go get set run map key "
         "gate inn bed day old new red sky sea war ice fire gold sword quest hero "
         "town door open save load menu exit help item shop north south castle").split()

# name: (newline, words per line or None for 2 to 20 KiB lines, lines per 4 M of --lines)
WORKLOADS = {
    "crlf": ("\r\n", (2, 14), 1.0),
    "lf": ("\n", (2, 14), 1.0),
    "short": ("\n", (1, 3), 2.9),     # very short lines (27 M in all): the per-line cost shows most
    "long": ("\r\n", None, 1 / 300),  # lines of 2 to 20 KiB, about the same bytes in all
    "catalogs": ("\r\n", "catalogs", None),  # real text: every installed gettext catalog, one after another
    # Pairs whose quick features fall while their whole signatures match, so
    # that the report's judging after a fall never rests on its own:
    "falls": ("\n", "falls", 0.5),       # every fifth pair "E:" with "E", the rest "A;" with "A;"
    "words30": ("\n", (30, 30), 0.25),   # 30 words a line, from so few that every text looks alike
    "markup": ("\n", "markup", 1 / 60),  # 4 KiB lines of markup
}


def generate_falls(original, translation, lines):
    """Writes the pairs of the "falls" workload."""
    with open(original, "w") as first, open(translation, "w") as second:
        for i in range(lines):
            c = chr(65 + i % 26)
            first.write((c + ":" if i % 5 == 4 else c + ";") + "\n")
            second.write((c if i % 5 == 4 else c + ";") + "\n")


def markup_line(rng):
    """A line of 4 KiB of markup: tags and entities around words."""
    parts = []
    while sum(map(len, parts)) < 4096:
        tag = rng.choice(("b", "i", "a", "span", "em"))
        parts.append("<%s>%s</%s>&nbsp;" % (tag, rng.choice(WORDS), tag))
    return "".join(parts)[:4096]


def generate(path, lines, seed, newline, words=(2, 14)):
    """Writes `lines` text lines, a comment every 50 and an empty line every 7.

    words: (fewest, most) words a line, None for lines of 2 to 20 KiB, or
    "markup" for lines of markup."""
    rng = random.Random(seed)
    with open(path, "wb") as out:
        chunk = []
        for i in range(lines):
            if i % 50 == 0:
                chunk.append("// section %d" % (i // 50))
            if i % 7 == 6:
                chunk.append("")
            if words == "markup":
                text = markup_line(rng)
            elif words is None:
                size = rng.randint(2048, 20480)
                text = (" ".join(rng.choices(WORDS, k=size // 5 + 1)))[:size]
            else:
                text = " ".join(rng.choices(WORDS, k=rng.randint(*words)))
            chunk.append(text)
            if len(chunk) >= 10000:
                out.write((newline.join(chunk) + newline).encode())
                chunk = []
        if chunk:
            out.write((newline.join(chunk) + newline).encode())


def generate_catalogs(original, translation):
    """Writes every installed catalog's texts and translations, one a line; the
    number of pairs written."""
    from report_eval import catalogs
    pairs = 0
    with open(original, "wb") as originals, open(translation, "wb") as translations:
        for _, texts, translated in catalogs(use_all=True, least=1):
            originals.write(b"".join(text + b"\r\n" for text in texts))
            translations.write(b"".join(text + b"\r\n" for text in translated))
            pairs += len(texts)
    return pairs


def shell_words(command):
    return " ".join("'%s'" % word.replace("'", "'\\''") for word in command)


def time_with_hyperfine(commands, folder, runs, markdown):
    """Yields {name: (wall times, mean user + system)} from one hyperfine call."""
    results = os.path.join(folder, "hyperfine.json")
    call = ["hyperfine", "--warmup", "1", "--runs", str(runs), "--export-json", results]
    if markdown:
        call += ["--export-markdown", markdown]
    for name, (command, output) in commands.items():
        call += ["--command-name", name, "--prepare", "rm -f %s" % shell_words([output]), shell_words(command)]
    ran = subprocess.run(call, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if ran.returncode != 0:
        sys.exit("hyperfine failed:\n" + ran.stderr)
    with open(results) as file:
        measured = json.load(file)["results"]
    os.remove(results)
    return {entry["command"]: (entry["times"], entry["user"] + entry["system"]) for entry in measured}


def time_in_turn(commands, folder, runs):
    """The same without hyperfine: the commands in turn, a warm-up round first."""
    times = {name: ([], []) for name in commands}
    for round_number in range(runs + 1):
        for name, (command, output) in commands.items():
            if os.path.exists(output):
                os.remove(output)
            before = os.times()
            start = time.perf_counter()
            status = subprocess.call(command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wall = time.perf_counter() - start
            after = os.times()
            if status != 0:
                sys.exit("failed: %s" % " ".join(command))
            if round_number > 0:
                times[name][0].append(wall)
                times[name][1].append(after.children_user - before.children_user +
                                      after.children_system - before.children_system)
    return {name: (walls, statistics.median(cpu)) for name, (walls, cpu) in times.items()}


def peak_memory_mib(command, cwd):
    """The command's peak resident memory, or None without /usr/bin/time."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.split()[-1]) / 1024


def workload(name, folder, linemend, args):
    newline, words, share = WORKLOADS[name]
    original = os.path.join(folder, name + "-original.txt")
    translation = os.path.join(folder, name + "-translation.txt")
    if words == "catalogs":
        lines = generate_catalogs(original, translation)
        if lines == 0:
            print("%s: no catalogs under /usr/share/locale, left out" % name)
            return
    elif words == "falls":
        lines = max(1, int(args.lines * share))
        generate_falls(original, translation, lines)
    else:
        lines = max(1, int(args.lines * share))
        generate(original, lines, 1, newline, words)
        generate(translation, lines, 2, newline, words)
    out = os.path.join(folder, "out.txt")
    fixed = os.path.join(folder, "fixed.txt")
    commands = {
        "linemend": ([linemend, original, translation], fixed),
        "cat": (["sh", "-c", 'cat "$0" "$1" > out.txt', original, translation], out),
        "paste": (["sh", "-c", 'paste -d "\\n" "$0" "$1" > out.txt', original, translation], out),
    }
    if args.against:
        commands["against"] = ([args.against, original, translation], fixed)
    if args.hyperfine:
        markdown = args.markdown and "%s-%s.md" % (args.markdown, name)
        timed = time_with_hyperfine(commands, folder, args.runs, markdown)
    else:
        timed = time_in_turn(commands, folder, args.runs)
    peak = peak_memory_mib(commands["linemend"][0], folder)
    size = (os.path.getsize(original) + os.path.getsize(translation)) / 1e6
    median = {key: statistics.median(walls) for key, (walls, _) in timed.items()}
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    print("%s: 2 x %.0f MB, 2 x %d text lines; %d runs each (%s), %d cores, outputs in %s" %
          (name, size / 2, lines, args.runs, "hyperfine" if args.hyperfine else "in turn", cores, folder))
    for key, (walls, cpu) in timed.items():
        print("  %-9s wall median %7.3f s (min %.3f, max %.3f)   user + system %.3f s" %
              (key, median[key], min(walls), max(walls), cpu))
    print("  linemend/cat %.2f   linemend/paste %.2f   linemend peak RSS %s" %
          (median["linemend"] / median["cat"], median["linemend"] / median["paste"],
           "%.1f MiB" % peak if peak else "n/a (no /usr/bin/time)"))
    if args.against:
        other_peak = peak_memory_mib(commands["against"][0], folder)
        print("  linemend/against %.3f   against/cat %.2f   against peak RSS %s" %
              (median["linemend"] / median["against"], median["against"] / median["cat"],
               "%.1f MiB" % other_peak if other_peak else "n/a"))
    sys.stdout.flush()
    for path in (original, translation, out, fixed):
        if os.path.exists(path):
            os.remove(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linemend", required=True, help="the linemend binary to time")
    parser.add_argument("--lines", type=int, default=4_000_000, help="text lines per file of the crlf workload")
    parser.add_argument("--runs", type=int, default=9, help="timed runs of each command")
    parser.add_argument("--only", choices=sorted(WORKLOADS), action="append", help="run this workload (again for more)")
    parser.add_argument("--dir", help="folder for the files (default: /dev/shm, else the temporary folder)")
    parser.add_argument("--no-hyperfine", dest="hyperfine", action="store_false",
                        help="alternate the commands in this script even where hyperfine is installed")
    parser.add_argument("--markdown", help="with hyperfine: write its tables to PREFIX-WORKLOAD.md")
    parser.add_argument("--against", help="another linemend build, timed in the same call (an earlier release)")
    args = parser.parse_args()
    if args.against:
        args.against = os.path.abspath(args.against)
    args.hyperfine = args.hyperfine and shutil.which("hyperfine") is not None
    if args.markdown:
        args.markdown = os.path.abspath(args.markdown)
    linemend = os.path.abspath(args.linemend)
    base = args.dir or ("/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    with tempfile.TemporaryDirectory(prefix="linemend-bench-", dir=base) as folder:
        for name in args.only or ("crlf", "lf", "short", "long", "catalogs", "falls", "words30", "markup"):
            workload(name, folder, linemend, args)


if __name__ == "__main__":
    main()
