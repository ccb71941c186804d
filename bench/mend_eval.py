#!/usr/bin/env python3
"""How well linemend --mend puts slipped pairs right, on real data.

Builds translation files from the installed catalogs as report_eval.py does
(the half the report's odds were not measured on, or game text with
--games), puts slips in the translation, runs linemend --mend and reads
fixed.txt back: each original with the translation written after it, and
whether comment lines ("// linemend: ...") mark the pair.

For each file:
  right    every pair the true one: the translation the text had before the
           slip, or the original standing in where the slip lost it (a text
           deleted, turned into a passed-over line, or the second of two
           joined); a joined text paired with the first of its originals
           counts when the pair is marked
  marked   not right, but every wrong pair marked
  unmarked a wrong pair without a mark
  worse    more unmarked wrong pairs than the file as written
and the marked pairs per slip. An original missing from fixed.txt counts as
an unmarked wrong pair. Unchanged files: fixed.txt byte for byte as a run
without --mend.

The slips: one a file at a random place (--place middle), among the first
five texts (top) or the last five (end); or --several, 3 to 6 a file at least
20 texts apart; of the six kinds (deleted, doubled, joined, split,
passed-over, repaired further on), or with --swaps two texts swapped or one
moved 2, 3, 5 or 10 places.

  python3 bench/mend_eval.py --linemend build/linemend [--runs 100] [--place middle|top|end] [--several]
                             [--swaps] [--games] [--order sorted|shuffled] [--seed 1] [-v]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_eval  # noqa: E402

KINDS = ("deleted", "doubled", "joined", "split", "passed-over", "repaired")
SWAP_KINDS = ("swapped", "moved 2", "moved 3", "moved 5", "moved 10")
PREFIX = b"// linemend: "


class Entry:
    """A translation text: its bytes, the original it translates (None for
    one too many), and how a slip made it."""

    def __init__(self, text, owner, how=""):
        self.text, self.owner, self.how = text, owner, how


def slip(rng, kind, entries, k):
    """Puts slip `kind` at entry k of `entries` (changed in place)."""
    n = len(entries)
    if kind == "deleted":
        del entries[k]
    elif kind == "doubled":
        entries.insert(k + 1, Entry(entries[k].text, None))
    elif kind == "joined":
        first, second = entries[k], entries[k + 1]
        entries[k:k + 2] = [Entry(first.text + b" " + second.text, first.owner, "joined")]
    elif kind == "split":
        first, second = report_eval.split_text(entries[k].text)
        entries[k:k + 1] = [Entry(first, entries[k].owner, "split"), Entry(second, None)]
    elif kind == "passed-over":
        entries[k] = Entry(b"\t" + entries[k].text, None, "passed-over")
    elif kind == "repaired":
        m = min(n - 2, k + rng.randint(20, 200))
        del entries[k]
        entries.insert(m, Entry(entries[m].text, None))
    else:  # swapped, moved N
        places = 1 if kind == "swapped" else int(kind.split()[1])
        entry = entries.pop(k)
        entries.insert(min(k + places, len(entries)), entry)


def slip_place(rng, place, n, kind):
    if place == "top":
        return rng.randrange(0, 5)
    if place == "end":
        return rng.randrange(n - 5, n - 1 if kind in ("joined", "repaired") else n)
    return rng.randrange(max(1, n // 10), max(2, int(n * 0.8)))


def read_fixed(path):
    """fixed.txt's pairs: (original, translation, marked)."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    pairs, marked, at = [], False, 1
    while at < len(lines):
        line = lines[at]
        if line.startswith(PREFIX):
            marked = True
            at += 1
            continue
        if at + 1 >= len(lines):
            break
        pairs.append((line, lines[at + 1], marked))
        marked = False
        at += 2
    return pairs


def run(linemend, folder, originals, entries, mend=True):
    texts = [entry.text for entry in entries]
    original_bytes, _ = report_eval.lay_out(originals, 25, 9)
    translation_bytes, _ = report_eval.lay_out(texts, 40, 13)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "o.txt"), "wb") as out:
        out.write(original_bytes)
    with open(os.path.join(folder, "t.txt"), "wb") as out:
        out.write(translation_bytes)
    command = [linemend] + (["--mend"] if mend else []) + ["o.txt", "t.txt"]
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("linemend failed in %s: %s" % (folder, done.stderr.decode(errors="replace")))
    return os.path.join(folder, "fixed.txt"), done.stderr


def judge(originals, translations, entries, pairs):
    """(wrong pairs unmarked, wrong pairs marked, pairs marked, the originals of the unmarked) of `pairs`."""
    expected = {}
    for entry in entries:
        if entry.owner is not None and entry.how != "passed-over":
            expected[entry.owner] = entry
    unmarked = marked_wrong = marks = 0
    unmarked_at = []
    for i, original in enumerate(originals):
        if i >= len(pairs):
            unmarked += 1
            unmarked_at.append(i)
            continue
        text, translation, marked = pairs[i]
        marks += marked
        entry = expected.get(i)
        if text != original:
            right = False
        elif entry is None:
            right = translation == original
        elif entry.how == "joined":
            right = translation == entry.text and marked
        elif entry.how == "split":
            right = translation == translations[i]
        else:
            right = translation == entry.text
        if not right:
            if marked:
                marked_wrong += 1
            else:
                unmarked += 1
                unmarked_at.append(i)
    return unmarked, marked_wrong, marks, unmarked_at


def as_written(originals, translations, entries):
    """The unmarked wrong pairs of the file as written."""
    kept = [entry for entry in entries if entry.how != "passed-over"]
    pairs = [(originals[i], kept[i].text, False) for i in range(min(len(originals), len(kept)))]
    return judge(originals, translations, entries, pairs)[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--linemend", required=True)
    parser.add_argument("--runs", type=int, default=100, help="files of each kind (default 100)")
    parser.add_argument("--place", choices=("middle", "top", "end"), default="middle")
    parser.add_argument("--several", action="store_true", help="3 to 6 slips a file, of any of the kinds")
    parser.add_argument("--swaps", action="store_true")
    parser.add_argument("--games", action="store_true")
    parser.add_argument("--order", choices=("sorted", "shuffled"), default="sorted")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--no-unchanged", action="store_true", help="skip the unchanged catalogs")
    parser.add_argument("-v", action="count", default=0, help="list the files with an unmarked wrong pair")
    parser.add_argument("--keep", metavar="DIR", help="keep the inputs of the files with an unmarked wrong pair in DIR")
    args = parser.parse_args()
    linemend = os.path.abspath(args.linemend)
    found = report_eval.game_catalogs() if args.games else report_eval.catalogs(False)
    found = report_eval.in_order(found, args.order, args.seed)
    if args.several:
        found = [entry for entry in found if len(entry[1]) >= 200]
    kinds = SWAP_KINDS if args.swaps else ("several",) if args.several else KINDS
    rng = random.Random(args.seed)
    jobs = [(kind, rng.randrange(len(found)), rng.getrandbits(32)) for kind in kinds for _ in range(args.runs)]
    top = tempfile.mkdtemp(prefix="linemend-mend-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)

    def one(index):
        kind, which, seed = jobs[index]
        path, originals, translations = found[which]
        r = random.Random(seed)
        entries = [Entry(text, i) for i, text in enumerate(translations)]
        slips, made = 1, []
        if kind == "several":
            slips = r.randint(3, 6)
            n = len(originals)
            places = sorted(r.sample(range(n // 10, int(n * 0.8), 25), slips)) if n > 400 else []
            for k in reversed(places):
                made.append((k, r.choice(KINDS[:-1])))
                slip(r, made[-1][1], entries, k)
            slips = len(places)
        else:
            made.append((slip_place(r, args.place, len(entries), kind), kind))
            slip(r, kind, entries, made[-1][0])
        fixed, err = run(linemend, os.path.join(top, "f%d" % index), originals, entries)
        unmarked, marked_wrong, marks, wrong_at = judge(originals, translations, entries, read_fixed(fixed))
        with open(fixed, "rb") as f:
            put_back = b"it is put back here" in f.read()
        wrong_at = wrong_at[:6]
        before = as_written(originals, translations, entries)
        if args.keep and unmarked:
            kept = os.path.join(args.keep, "%s-%d" % (kind.replace(" ", "-"), index))
            shutil.copytree(os.path.dirname(fixed), kept)
            with open(os.path.join(kept, "slips.txt"), "w") as out:
                out.write("%s\nslips (original index, kind): %s\nunmarked wrong at (original index): %s\n" %
                          (path, sorted(made), wrong_at))
        shutil.rmtree(os.path.dirname(fixed), ignore_errors=True)
        return kind, path, unmarked, marked_wrong, marks, before, slips, (sorted(made), wrong_at, err, put_back)

    def unchanged(index):
        path, originals, translations = found[index]
        entries = [Entry(text, i) for i, text in enumerate(translations)]
        folder = os.path.join(top, "u%d" % index)
        mended, _ = run(linemend, folder, originals, entries)
        with open(mended, "rb") as f:
            mended_bytes = f.read()
        plain, _ = run(linemend, folder, originals, entries, mend=False)
        with open(plain, "rb") as f:
            same = f.read() == mended_bytes
        shutil.rmtree(folder, ignore_errors=True)
        return path, same

    workers = max(1, len(os.sched_getaffinity(0)))
    try:
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            results = list(pool.map(one, range(len(jobs))))
            same = [] if args.no_unchanged else list(pool.map(unchanged, range(len(found))))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("%d catalogs (%s, %s); %d files of each kind, slips %s" %
          (len(found), "game text" if args.games else "those the odds were not measured on", args.order,
           args.runs, "3 to 6 a file" if args.several else "at " + args.place))
    for kind in kinds:
        mine = [r for r in results if r[0] == kind]
        if args.swaps:
            # Only where the report finds them: a shift line and the pairs
            # right again after it.
            found_here = [r for r in mine if report_eval.SHIFT.search(r[7][2]) and report_eval.AGAIN.search(r[7][2])]
            print("  %-12s found by the report in %d of %d" % (kind, len(found_here), len(mine)))
            mine = found_here
            if not mine:
                continue
            print("  %-12s put back in %d" % (kind, sum(r[7][3] for r in mine)))
        right = sum(u == 0 and m == 0 for _, _, u, m, _, _, _, _ in mine)
        marked = sum(u == 0 and m > 0 for _, _, u, m, _, _, _, _ in mine)
        unmarked = sum(u > 0 for _, _, u, _, _, _, _, _ in mine)
        worse = sum(u > b for _, _, u, _, _, b, _, _ in mine)
        marks = sum(r[4] for r in mine) / max(1, sum(r[6] for r in mine))
        print("  %-12s right %5.1f%%  marked %5.1f%%  right or marked %5.1f%%  unmarked %5.1f%%  worse %5.1f%%  "
              "marks a slip %.2f" % (kind, 100.0 * right / len(mine), 100.0 * marked / len(mine),
                                     100.0 * (right + marked) / len(mine), 100.0 * unmarked / len(mine),
                                     100.0 * worse / len(mine), marks))
        if args.v:
            for _, path, u, m, _, b, _, (made, wrong_at, err, _) in mine:
                if u and (args.v < 3 or u > b):
                    print("      %s: %d unmarked wrong, %d marked wrong, %d as written; slips %s, unmarked at %s" %
                          (path, u, m, b, made, wrong_at))
                    if args.v > 1:
                        print("        " + err.decode(errors="replace").replace("\n", "\n        "))
    if same:
        print("unchanged files: fixed.txt as without --mend in %d of %d" % (sum(s for _, s in same), len(same)))
        if args.v:
            for path, s in same:
                if not s:
                    print("      differs: %s" % path)


if __name__ == "__main__":
    main()
