#!/usr/bin/env python3
"""How well linemend's pairing report tells a translator's slip, on real data.

Builds translation files from the machine's installed gettext catalogs
(/usr/share/locale/*/LC_MESSAGES/*.mo): each catalog an original and a
translation, one message a line, CR LF, with comments and empty lines at
other places in the two files. Then runs the linemend binary on them and reads
its standard error:

  false alarms  every catalog unchanged: any "the pairs look shifted" line
  warned        a slip put at a random place: a shift line at all
  located       the first shift line names a pair within 2 texts of the first
                wrong one
  noted         the note after it names the right file (the translation: a
                text missing, or one too many) and a text within 2 of the slip

The slips: a translation text deleted, one written twice, two joined on one
line, one split over two, one turned into a line linemend passes over (it
begins with a tab), and a deletion repaired by an insertion 20 to 200 texts
further on (the counts agree; only the shift line tells).

With --unrelated N it runs N pairs of files that do not belong together
instead (the original of one catalog, the translation of another of another
program), and counts the runs that say so, and those with a shift line. The
lists of names (the iso_* catalogs of languages, countries and scripts, and
any catalog whose texts are mostly one to three words: role names, file
types, keyboard layouts) give the report little to go on: the figures are
also given without the iso_* ones, and without any of them.

With --games the catalogs are game text from Debian's game-data packages
instead, where they are installed (freeciv-data and minetest-data ship .mo
files, lincity-ng-data and pingus-data .po files in the game's own order;
freeciv's "?female:" qualifiers are dropped, as the game drops them),
and the figures are given apart for the catalogs that are lists of short
names (units, items, nations: most texts one to three words and nothing
else) and for the rest (dialogue, help, descriptions). Without it those
games' catalogs are left out.

With --notes N the translation also holds a translator's note on a line that
begins with a tab, one every N texts: a line linemend passes over that looks
like a lost text, and is not one. The slips of texts turned into such lines
are left out.

With --top the slips are made among the first five texts instead, and two
more kinds put a title line at the top of the translation or of the original
("Traduit par M. Keller, version 2"): every pair is wrong from the first.

With --order shuffled every catalog's pairs are put in one random order
(the same for both files) before anything else: a .mo catalog is sorted by
its msgid, which puts alike texts side by side as no game's file does. The
.po files of the games are in their own order already (--order sorted keeps
it).

With --wrong N it runs N files that do not belong together of each of four
kinds, made from one catalog of 100 texts or more: another slice of the same
catalog's translations, another catalog of the same language, the
translation reversed, and the translation shuffled; and counts the runs with
the unrelated line, by kind and by size (30 to 99 texts apart).

With --file-wide the unchanged catalogs get one change over the whole
translation each, in turn: a trailing space on every line, all capitals, a
pseudo-localised "[!! text !!]", a trailing space on every other line; and
counts the lines of any kind on them (each is a false alarm).

The report's odds were measured on half of the catalogs (bench/catalogs.h
splits them by a hash of the path); by default only the other half is used.
The catalogs of the games the maintainers keep for their own check are left
out by their text domain, here and in the training. Nothing is written
outside a temporary folder (in /dev/shm where there is one).

  python3 bench/report_eval.py --linemend build/linemend [--runs 100] [--all] [--seed 1] [--notes N]
                               [--order sorted|shuffled] [--wrong N] [--file-wide] [-v]
"""
import argparse
import concurrent.futures
import glob
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

KINDS = ("deleted", "doubled", "joined", "split", "passed-over", "repaired")
SWAP_KINDS = ("swapped", "moved 2", "moved 3", "moved 5", "moved 10")
AGAIN = re.compile(rb"^t\.txt:(\d+): note: the pairs look right again from here on\r?$", re.M)
TOP_KINDS = ("deleted", "doubled", "joined", "split", "passed-over", "title", "original-title")
END_KINDS = ("deleted", "doubled", "joined", "split", "passed-over")
# What one side has left when the other ends: the line it names.
LEFT_OVER = re.compile(rb"^([ot])\.txt:(\d+): warning: (?:the translation ran out|the original ended) after ", re.M)
TITLE = b"Traduit par M. Keller, version 2"
SHIFT = re.compile(rb"^t\.txt:(\d+): warning: the pairs look shifted from here on; "
                   rb"this text is paired with o\.txt:(\d+)\r?$", re.M)
UNRELATED = re.compile(rb"^linemend: t\.txt: warning: the pairs do not look like texts and their translations; "
                       rb"check that these two files belong together\r?$", re.M)
NOTE = re.compile(rb"^([ot])\.txt:(\d+): note: (the translation of this text looks missing|"
                  rb"this text looks like one too many|the original of this text looks missing|"
                  rb"this text looks like two joined|this text looks split over two lines)"
                  rb"(?: \(one of \d texts that fit\))?\r?\n?", re.M)
# The note each slip should get: the file, its words, and the text named
# (0-based in that file) as an offset from the first wrong pair.
EXPECTED_NOTE = {
    "deleted": (b"o", b"the translation of this text looks missing", 0),
    "joined": (b"t", b"this text looks like two joined", 0),
    "passed-over": (b"o", b"the translation of this text looks missing", 0),
    "repaired": (b"o", b"the translation of this text looks missing", 0),
    "doubled": (b"t", b"this text looks like one too many", 0),
    "split": (b"t", b"this text looks like one too many", 0),
    "title": (b"t", b"this text looks like one too many", 0),
    "original-title": (b"o", b"the translation of this text looks missing", 0),
    "original-split": (b"o", b"this text looks split over two lines", 0),
}


def as_line(text):
    """A message as one line, as bench/catalogs.h makes it."""
    text = text.split(b"\x04")[-1].split(b"\x00")[0]
    return text.replace(b"\n", b"\\n").replace(b"\r", b"\\r")


QUALIFIER = re.compile(rb"^\?[^:]{1,48}:")


def without_qualifier(text):
    """Freeciv's msgids tell apart alike texts by a leading "?female:",
    "?plural:" or "?Trade surplus [short]:", which the game drops before
    showing them (as gettext's context): the text a translator sees has
    none."""
    return QUALIFIER.sub(b"", text)


def passed_over(line):
    return not line or line[0] == 0x2F or line[0] <= 0x0D


def read_catalog(path):
    data = open(path, "rb").read()
    if len(data) < 20 or struct.unpack("<I", data[:4])[0] != 0x950412DE:
        return [], []
    count, originals_at, translations_at = struct.unpack("<3I", data[8:20])
    originals, translations = [], []
    for i in range(count):
        entry = originals_at + 8 * i, translations_at + 8 * i
        if entry[0] + 8 > len(data) or entry[1] + 8 > len(data):
            break
        original_size, original_at = struct.unpack("<2I", data[entry[0]:entry[0] + 8])
        translation_size, translation_at = struct.unpack("<2I", data[entry[1]:entry[1] + 8])
        if original_at + original_size > len(data) or translation_at + translation_size > len(data):
            break
        if original_size == 0 or translation_size == 0:
            continue
        original = as_line(data[original_at:original_at + original_size])
        translation = as_line(data[translation_at:translation_at + translation_size])
        if os.path.basename(path).startswith("freeciv"):
            original, translation = without_qualifier(original), without_qualifier(translation)
        if (passed_over(original) or passed_over(translation) or original.startswith(b"!!!")
                or b"\x1a" in original or b"\x1a" in translation):
            continue
        originals.append(original)
        translations.append(translation)
    return originals, translations


def unquote(text):
    return text.encode().decode("unicode_escape").encode("latin-1")


def read_po(path):
    """The translated messages of a .po file, in its order, as read_catalog gives them."""
    originals, translations = [], []
    entry, field = {}, None

    def flush():
        if entry.get("msgid") and entry.get("msgstr") and not entry.get("fuzzy"):
            original, translation = as_line(entry["msgid"]), as_line(entry["msgstr"])
            if not (passed_over(original) or passed_over(translation) or original.startswith(b"!!!")
                    or b"\x1a" in original or b"\x1a" in translation):
                originals.append(original)
                translations.append(translation)
        entry.clear()

    for raw in open(path, encoding="utf-8", errors="replace"):
        line = raw.strip()
        if line.startswith("#,") and "fuzzy" in line:
            entry["fuzzy"] = True
        elif line.startswith("msgid "):
            flush()
            field = "msgid"
            entry[field] = unquote(line[6:].strip()[1:-1])
        elif line.startswith("msgstr ") or line.startswith("msgstr[0] "):
            field = "msgstr"
            entry[field] = unquote(line.split(" ", 1)[1].strip()[1:-1])
        elif line.startswith("msgid_plural") or line.startswith("msgstr["):
            field = None
        elif line.startswith('"') and field:
            entry[field] = entry.get(field, b"") + unquote(line[1:-1])
        elif not line:
            field = None
    flush()
    return originals, translations


GAME_DOMAINS = ("freeciv", "minetest")
# The games the maintainers keep for their own check: never trained on,
# never measured here (bench/catalogs.h leaves the same out).
HELD_OUT_DOMAINS = ("wesnoth", "freedroidrpg", "widelands", "warzone2100", "megaglest", "hedgewars",
                    "supertuxkart")


def is_game_catalog(path):
    return os.path.basename(path).startswith(GAME_DOMAINS)


def is_held_out(path):
    return os.path.basename(path).startswith(HELD_OUT_DOMAINS) or any(
        "/%s" % domain in path for domain in HELD_OUT_DOMAINS)


def game_catalogs(least=60):
    paths = [p for p in glob.glob("/usr/share/locale/*/LC_MESSAGES/*.mo") if is_game_catalog(p)]
    paths += glob.glob("/usr/share/games/lincity-ng/locale/*.po") + glob.glob("/usr/share/games/lincity-ng/locale/*/*.po")
    paths += glob.glob("/usr/share/games/pingus/data/po/*.po")
    paths += glob.glob("/usr/share/games/flare/mods/*/languages/*.po")
    seen, found = set(), []
    for path in sorted(paths):
        real = os.path.realpath(path)
        if real in seen or is_held_out(real):
            continue
        seen.add(real)
        originals, translations = read_po(real) if real.endswith(".po") else read_catalog(real)
        if len(originals) >= least:
            found.append((real, originals, translations))
    return found


def language_of(path):
    """The catalog's language: its locale folder, or a .po file's name."""
    parts = path.split("/")
    if "LC_MESSAGES" in parts:
        return parts[parts.index("LC_MESSAGES") - 1].split("_")[0].split("@")[0]
    return os.path.basename(path).rsplit(".", 1)[0].split(".")[-1].split("_")[0]  # de.po, data.de.po


def in_order(found, order, seed):
    """The catalogs with their pairs in `order`: as read, or one shuffle for both files."""
    if order == "sorted":
        return found
    shuffled = []
    for path, originals, translations in found:
        order_of = list(range(len(originals)))
        random.Random("%s %d" % (path, seed)).shuffle(order_of)
        shuffled.append((path, [originals[k] for k in order_of], [translations[k] for k in order_of]))
    return shuffled


NAME = re.compile(r"^[^\W\d_]+(?:[ '-][^\W\d_]+){0,2}$")


def is_name_list(originals):
    """Most texts one to three words of letters and nothing else."""
    names = sum(bool(NAME.match(text.decode("utf-8", "replace"))) for text in originals)
    return names >= 0.5 * len(originals)


def for_training(path):
    """The split of bench/catalogs.h: FNV-1a of the path."""
    value = 2166136261
    for byte in path.encode():
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return (value >> 7) % 2 == 0


def catalogs(use_all, least=60):
    seen, found = set(), []
    for path in sorted(glob.glob("/usr/share/locale/*/LC_MESSAGES/*.mo")):
        real = os.path.realpath(path)
        if real in seen:
            continue
        seen.add(real)
        if (not use_all and for_training(real)) or is_game_catalog(real) or is_held_out(real):
            continue
        try:
            originals, translations = read_catalog(real)
        except OSError:
            continue
        if len(originals) >= least:
            found.append((real, originals, translations))
    return found


def lay_out(texts, comment_every, empty_every, note_every=0):
    """The file's bytes and the line each text is on."""
    out, lines, line = [b"// " + b"messages"], [], 1
    for k, text in enumerate(texts):
        if note_every and k % note_every == note_every - 1:
            out.append(b"\ta note of the translator")
            line += 1
        if k % comment_every == comment_every - 1:
            out.append(b"// next part")
            line += 1
        if k % empty_every == empty_every - 1:
            out.append(b"")
            line += 1
        out.append(text)
        line += 1
        lines.append(line)
    return b"\r\n".join(out) + b"\r\n", lines


def split_text(text):
    """A text split over two lines as an editor splits it: at the first
    space past its middle (or the middle), between characters."""
    middle = max(1, len(text) // 2)
    space = text.find(b" ", middle)
    cut = space if space > 0 else middle
    while 0 < cut < len(text) and text[cut] & 0xC0 == 0x80:
        cut += 1
    first, second = text[:cut], text[cut:].lstrip(b" ")
    if not second or passed_over(second):
        second = b"x" + second
    return first, second


def slip(rng, kind, translations, top=False, end=False):
    """Makes the slip in a copy; yields it and the first wrong pair (0-based)."""
    t = list(translations)
    n = len(t)
    if end:
        k = rng.randrange(n - 5, n - 1 if kind == "joined" else n)
    else:
        k = rng.randrange(0, 5) if top else rng.randrange(max(1, n // 10), max(2, int(n * 0.8)))
    if kind == "title":
        return [TITLE] + t, 0
    if kind.startswith("swapped") or kind.startswith("moved"):
        places = 1 if kind == "swapped" else int(kind.split()[1])
        text = t.pop(k)
        t.insert(k + places, text)
        return t, k
    if kind == "deleted":
        del t[k]
        return t, k
    if kind == "doubled":
        t.insert(k, t[k])
        return t, k + 1
    if kind == "joined":
        t[k:k + 2] = [t[k] + b" " + t[k + 1]]
        return t, k
    if kind == "split":
        t[k:k + 1] = list(split_text(t[k]))
        return t, k + 1
    if kind == "passed-over":
        t[k] = b"\t" + t[k]
        return t, k
    # repaired: a text lost, another put in further on
    m = min(n - 2, k + rng.randint(20, 200))
    del t[k]
    t.insert(m, t[m])
    return t, k


def run(linemend, folder, originals, translations, note_every=0):
    """linemend's standard error, and the original line of each text."""
    original_bytes, original_lines = lay_out(originals, 25, 9)
    translation_bytes, translation_lines = lay_out(translations, 40, 13, note_every)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "o.txt"), "wb") as out:
        out.write(original_bytes)
    with open(os.path.join(folder, "t.txt"), "wb") as out:
        out.write(translation_bytes)
    done = subprocess.run([linemend, "o.txt", "t.txt"], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("linemend failed in %s: %s" % (folder, done.stderr.decode(errors="replace")))
    return done.stderr, original_lines, translation_lines


def unrelated(linemend, top, found, args):
    """Runs pairs of catalogs of different programs; prints how many say so."""
    rng = random.Random(args.seed)
    domain = lambda path: os.path.basename(path)
    jobs = []
    while len(jobs) < args.unrelated:
        a, b = rng.randrange(len(found)), rng.randrange(len(found))
        if domain(found[a][0]) != domain(found[b][0]):
            jobs.append((a, b))

    def one(index):
        a, b = jobs[index]
        err, _, _ = run(linemend, os.path.join(top, "unrelated%d" % index), found[a][1], found[b][2])
        iso = domain(found[a][0]).startswith("iso_") or domain(found[b][0]).startswith("iso_")
        names = iso or is_name_list(found[a][1]) or is_name_list(found[b][1])
        return bool(UNRELATED.search(err)), bool(SHIFT.search(err)), iso, names

    workers = max(1, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count())
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(one, range(len(jobs))))
    for label, chosen in (("all", results), ("without the iso_* lists of names", [r for r in results if not r[2]]),
                          ("without any list of names (most texts one to three words)",
                           [r for r in results if not r[3]])):
        said = sum(r[0] for r in chosen)
        shifted = sum(r[1] for r in chosen)
        print("unrelated pairs, %s: %d runs; the unrelated line in %.1f%%, a shift line in %.1f%%" %
              (label, len(chosen), 100.0 * said / max(len(chosen), 1), 100.0 * shifted / max(len(chosen), 1)))


WRONG_KINDS = ("another slice", "another catalog", "reversed", "shuffled")


def wrong_files(top, linemend, found, args):
    """Files that do not belong together, of each kind: the unrelated line, by size."""
    rng = random.Random(args.seed)
    by_language = {}
    for index, (path, _, _) in enumerate(found):
        by_language.setdefault(language_of(path), []).append(index)
    jobs = []
    for kind in WRONG_KINDS:
        made = 0
        while made < args.wrong:
            index = rng.randrange(len(found))
            path, originals, translations = found[index]
            n = len(originals)
            size = rng.choice((rng.randrange(30, 100), rng.randrange(100, 1001)))
            if kind == "another slice":
                if n < 2 * size:
                    continue
                a = rng.randrange(0, n - 2 * size + 1)
                b = rng.randrange(a + size, n - size + 1)
                if rng.random() < 0.5:
                    a, b = b, a
                job = (originals[a:a + size], translations[b:b + size])
            elif kind == "another catalog":
                others = [k for k in by_language[language_of(path)]
                          if os.path.basename(found[k][0]) != os.path.basename(path) and len(found[k][1]) >= size]
                if not others or n < size:
                    continue
                other = found[rng.choice(others)]
                a, b = rng.randrange(0, n - size + 1), rng.randrange(0, len(other[1]) - size + 1)
                job = (originals[a:a + size], other[2][b:b + size])
            else:
                if n < size:
                    continue
                a = rng.randrange(0, n - size + 1)
                mine = translations[a:a + size]
                if kind == "reversed":
                    mine = mine[::-1]
                else:
                    rng.shuffle(mine)
                job = (originals[a:a + size], mine)
            names = is_name_list(job[0])
            jobs.append((kind, size, names, job, path))
            made += 1

    def one(index):
        kind, size, names, (originals, translations), path = jobs[index]
        err, _, _ = run(linemend, os.path.join(top, "wrong%d" % index), originals, translations)
        return kind, size, names, bool(UNRELATED.search(err)), bool(SHIFT.search(err)), path, err

    workers = max(1, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count())
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(one, range(len(jobs))))
    for kind in WRONG_KINDS:
        for label, wanted in (("100 texts or more", lambda r: r[1] >= 100 and not r[2]),
                              ("30 to 99 texts", lambda r: r[1] < 100 and not r[2]),
                              ("lists of names", lambda r: r[2])):
            chosen = [r for r in results if r[0] == kind and wanted(r)]
            if chosen:
                print("wrong files, %s, %s: %d runs; the unrelated line in %.1f%%, a shift line in %.1f%%" %
                      (kind, label, len(chosen), 100.0 * sum(r[3] for r in chosen) / len(chosen),
                       100.0 * sum(r[4] for r in chosen) / len(chosen)))
    chosen = [r for r in results if r[1] >= 100 and not r[2]]
    if chosen:
        print("wrong files of 100 texts or more, no lists of names, all kinds: the unrelated line in %.1f%%" %
              (100.0 * sum(r[3] for r in chosen) / len(chosen)))
    if args.v:
        for index, r in enumerate(results):
            if r[1] >= 100 and not r[2] and not r[3]:
                said = r[6].decode(errors="replace").splitlines()
                print("  %s, %d texts, of %s (wrong%d): %s" % (r[0], r[1], r[5], index, said[0] if said else "nothing"))


def first_part(top, linemend, found, args):
    """Files whose first N texts are the right translations and the rest are
    not (the rest shuffled, or another catalog's): a shift line there."""
    rng = random.Random(args.seed)
    jobs = []
    while len(jobs) < 4 * args.runs:
        path, originals, translations = found[rng.randrange(len(found))]
        n, part = len(originals), args.first_part
        if n < part + 100 or is_name_list(originals):
            continue
        rest = list(translations[part:])
        rng.shuffle(rest)
        jobs.append((originals, list(translations[:part]) + rest))

    def one(index):
        originals, translations = jobs[index]
        err, lines, _ = run(linemend, os.path.join(top, "part%d" % index), originals, translations)
        shifts = SHIFT.findall(err)
        named = lines.index(int(shifts[0][1])) if shifts and int(shifts[0][1]) in lines else None
        return bool(UNRELATED.search(err)), named

    workers = max(1, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count())
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(one, range(len(jobs))))
    part = args.first_part
    print("the first %d texts right, the rest shuffled: %d runs; a shift line within 2 of text %d in %.1f%%, "
          "a shift line elsewhere in %.1f%%, the unrelated line in %.1f%%" %
          (part, len(results), part, 100.0 * sum(n is not None and abs(n - part) <= 2 for _, n in results) / len(results),
           100.0 * sum(n is not None and abs(n - part) > 2 for _, n in results) / len(results),
           100.0 * sum(u for u, _ in results) / len(results)))


FILE_WIDE = (
    ("a trailing space on every line", lambda k, text: text + b" "),
    ("all capitals", lambda k, text: text.decode("utf-8", "replace").upper().encode("utf-8")),
    ("pseudo-localised", lambda k, text: b"[!! " + text + b" !!]"),
    ("a trailing space on every other line", lambda k, text: text + b" " if k % 2 else text),
)


def file_wide(top, linemend, found):
    """Every catalog under each change over its whole translation: lines of any kind."""
    jobs = [(name, index) for name, _ in FILE_WIDE for index in range(len(found))]
    changes = dict(FILE_WIDE)

    def one(job):
        name, index = job
        path, originals, translations = found[index]
        changed = [changes[name](k, text) for k, text in enumerate(translations)]
        err, _, _ = run(linemend, os.path.join(top, "wide%d-%d" % (FILE_WIDE.index((name, changes[name])), index)),
                        originals, changed)
        lines = len(SHIFT.findall(err)) + len(UNRELATED.findall(err))
        return name, path, len(originals), lines

    workers = max(1, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count())
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(one, jobs))
    for name, _ in FILE_WIDE:
        mine = [r for r in results if r[0] == name]
        alarmed = [r for r in mine if r[3]]
        print("%s: %d catalogs, %d pairs; a shift or unrelated line in %d" %
              (name, len(mine), sum(r[2] for r in mine), len(alarmed)))
        for r in alarmed[:5]:
            print("    %s" % r[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--linemend", required=True)
    parser.add_argument("--runs", type=int, default=100, help="slips of each kind (default 100)")
    parser.add_argument("--all", action="store_true", help="every catalog, the training half too")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--top", action="store_true", help="slips among the first five texts, and title lines")
    parser.add_argument("--end", action="store_true",
                        help="slips among the last five texts: the shift line, or the count line where no pair is "
                             "left wrong")
    parser.add_argument("--unrelated", type=int, metavar="N", help="N pairs of files that do not belong together")
    parser.add_argument("--games", action="store_true", help="game text from Debian's game-data packages")
    parser.add_argument("--split-originals", action="store_true",
                        help="an original text split over two lines: the note that says so")
    parser.add_argument("--swaps", action="store_true",
                        help="two texts swapped, or one moved two or three places: a shift line and a right-again note")
    parser.add_argument("--notes", type=int, default=0, metavar="N",
                        help="a translator's note on a tab line every N texts of the translation")
    parser.add_argument("--order", choices=("sorted", "shuffled"), default="sorted",
                        help="the pairs as the catalog has them, or shuffled (one order for both files)")
    parser.add_argument("--wrong", type=int, metavar="N",
                        help="N files of each of four kinds that do not belong together")
    parser.add_argument("--first-part", type=int, metavar="N",
                        help="files whose first N texts are right and the rest shuffled: a shift line there")
    parser.add_argument("--file-wide", action="store_true",
                        help="each catalog under four changes over its whole translation: false alarms")
    parser.add_argument("-v", action="store_true", help="list the slips missed, placed far, or whose note is wrong")
    args = parser.parse_args()
    linemend = os.path.abspath(args.linemend)
    if args.games:
        found = game_catalogs()
        if not found:
            sys.exit("report_eval: no game catalogs (apt-get install freeciv-data minetest-data lincity-ng-data "
                     "pingus-data)")
        found = in_order(found, args.order, args.seed)
        names = [entry for entry in found if is_name_list(entry[1])]
        rest = [entry for entry in found if not is_name_list(entry[1])]
        for label, chosen in (("game dialogue, help and descriptions", rest), ("game lists of names", names)):
            if chosen:
                print("== %s" % label)
                evaluate(linemend, chosen, args)
        return
    found = catalogs(args.all)
    if not found:
        sys.exit("report_eval: no catalogs of 60 pairs or more under /usr/share/locale")
    evaluate(linemend, in_order(found, args.order, args.seed), args)


def evaluate(linemend, found, args):
    """Runs the slips (or the unrelated pairs) on the catalogs `found`; prints the figures."""
    top = tempfile.mkdtemp(prefix="linemend-eval-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    if args.unrelated or args.wrong or args.file_wide or args.first_part:
        try:
            if args.first_part:
                first_part(top, linemend, found, args)
            if args.unrelated:
                unrelated(linemend, top, found, args)
            if args.wrong:
                wrong_files(top, linemend, found, args)
            if args.file_wide:
                file_wide(top, linemend, found)
        finally:
            shutil.rmtree(top, ignore_errors=True)
        return
    try:
        rng = random.Random(args.seed)
        jobs = []
        kinds = (TOP_KINDS if args.top else END_KINDS if args.end else SWAP_KINDS if args.swaps
                 else ("original-split",) if args.split_originals else KINDS)
        if args.notes:
            kinds = tuple(kind for kind in kinds if kind != "passed-over")
        for kind in kinds:
            for _ in range(args.runs):
                jobs.append((kind, rng.randrange(len(found)), rng.getrandbits(32)))

        told_unrelated = []  # slipped files, which belong together, said not to
        # Whether most of the 17 original texts around each slip are names: a
        # catalog of dialogue may hold a list of names (a game's units).
        among_names = [False] * len(jobs)

        def slipped(index):
            kind, which, seed = jobs[index]
            path, originals, translations = found[which]
            if kind == "original-title":
                originals, changed, wrong = [TITLE] + originals, translations, 0
            elif kind == "original-split":
                # An original split over two lines as an editor splits one:
                # the line of its first half is where it was split, the
                # place to name.
                split_rng = random.Random(seed)
                n = len(originals)
                k = split_rng.randrange(max(1, n // 10), max(2, int(n * 0.8)))
                originals = originals[:k] + list(split_text(originals[k])) + originals[k + 1:]
                changed, wrong = translations, k
            else:
                changed, wrong = slip(random.Random(seed), kind, translations, args.top, args.end)
            around = originals[max(0, wrong - 8):wrong + 9]
            among_names[index] = 2 * sum(bool(NAME.match(text.decode("utf-8", "replace"))) for text in around) >= len(around)
            err, lines, translation_lines = run(linemend, os.path.join(top, "slip%d" % index), originals, changed,
                                                args.notes)
            if UNRELATED.search(err):
                told_unrelated.append(path)
            shifts = SHIFT.findall(err)
            if args.swaps:
                # Both lines, the shift near the first moved text.
                if not shifts or not AGAIN.search(err):
                    return kind, None, path, wrong, False
                named = lines.index(int(shifts[0][1])) if int(shifts[0][1]) in lines else -10 ** 6
                return kind, named - wrong, path, wrong, False
            kept = sum(not passed_over(text) for text in changed)
            if not shifts and args.end and wrong >= min(len(originals), kept):
                # No pair is left wrong: the count of what one side has
                # left names the slip.
                left = LEFT_OVER.search(err)
                if not left:
                    return kind, None, path, wrong, False
                side_lines = lines if left.group(1) == b"o" else translation_lines
                line = int(left.group(2))
                named = side_lines.index(line) if line in side_lines else -10 ** 6
                return kind, named - wrong, path, wrong, True
            if not shifts:
                return kind, None, path, wrong, False
            named = lines.index(int(shifts[0][1])) if int(shifts[0][1]) in lines else -10 ** 6
            # The notes right after the first shift line: one, or one for
            # each text that fits as well.
            after = err[SHIFT.search(err).end():].lstrip(b"\r\n")
            noted = False
            note = NOTE.match(after)
            while note:
                side, words, offset = EXPECTED_NOTE[kind]
                text_lines = lines if note.group(1) == b"o" else translation_lines
                line = int(note.group(2))
                if note.group(1) == side and note.group(3) == words and line in text_lines:
                    noted = noted or abs(text_lines.index(line) - (wrong + offset)) <= 2
                after = after[note.end():]
                note = NOTE.match(after)
            return kind, named - wrong, path, wrong, noted

        def clean(index):
            path, originals, translations = found[index]
            if args.end:
                # The last texts not translated yet, or a text or two more
                # in the translation (a note added at its end): no shift.
                translations = (translations[:-1 - index % 2] if index % 4 < 2
                                else translations + translations[:1 + index % 2])
            err, _, _ = run(linemend, os.path.join(top, "clean%d" % index), originals, translations, args.notes)
            return path, len(originals), len(SHIFT.findall(err)) + len(UNRELATED.findall(err))

        workers = max(1, len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count())
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            results = list(pool.map(slipped, range(len(jobs))))
            cleans = list(pool.map(clean, range(len(found))))
    finally:
        shutil.rmtree(top, ignore_errors=True)

    pairs = sum(count for _, count, _ in cleans)
    alarms = sum(shifts for _, _, shifts in cleans)
    print("%d catalogs (%s), %d clean pairs; %d slips of each kind" %
          (len(found), "game text" if args.games else "all" if args.all else "those the odds were not measured on",
           pairs, args.runs))
    warned_all = located_all = noted_all = 0
    for kind in kinds:
        mine = [(error, noted) for k, error, _, _, noted in results if k == kind]
        warned = sum(error is not None for error, _ in mine)
        exact = sum(error == 0 for error, _ in mine)
        within_1 = sum(error is not None and abs(error) <= 1 for error, _ in mine)
        located = sum(error is not None and abs(error) <= 2 for error, _ in mine)
        noted = sum(noted for _, noted in mine)
        warned_all += warned
        located_all += located
        noted_all += noted
        print("  %-12s warned %5.1f%%  exact / within 1 / 2: %5.1f / %5.1f / %5.1f%%  noted: %5.1f%%" %
              (kind, 100.0 * warned / len(mine), 100.0 * exact / len(mine), 100.0 * within_1 / len(mine),
               100.0 * located / len(mine), 100.0 * noted / len(mine)))
    print("false alarms: %d in %d pairs (%.2f per 100,000)" % (alarms, pairs, 1e5 * alarms / max(pairs, 1)))
    print("the unrelated line on slipped files, which belong together: %d of %d runs" %
          (len(told_unrelated), len(results)))
    print("shifts warned: %.1f%%" % (100.0 * warned_all / len(results)))
    print("located within 2 texts: %.1f%%" % (100.0 * located_all / len(results)))
    print("the pair named exactly: %.1f%%, within 1: %.1f%%" %
          (100.0 * sum(e is not None and e == 0 for _, e, _, _, _ in results) / len(results),
           100.0 * sum(e is not None and abs(e) <= 1 for _, e, _, _, _ in results) / len(results)))
    print("the note names the right file and a text within 2: %.1f%% (of the slips warned: %.1f%%)" %
          (100.0 * noted_all / len(results), 100.0 * noted_all / max(warned_all, 1)))
    if args.games and not args.swaps:
        for label, wanted in (("among dialogue", False), ("among names", True)):
            mine = [(error, noted) for (_, error, _, _, noted), names in zip(results, among_names) if names == wanted]
            if mine:
                print("slips %s (%s half of the 17 original texts around them one to three words): %d, warned %.1f%%, "
                      "located within 2 %.1f%%, noted %.1f%%" %
                      (label, "at least" if wanted else "less than", len(mine),
                       100.0 * sum(e is not None for e, _ in mine) / len(mine),
                       100.0 * sum(e is not None and abs(e) <= 2 for e, _ in mine) / len(mine),
                       100.0 * sum(n for _, n in mine) / len(mine)))
    if not args.games:
        names = {path for path, originals, _ in found
                 if os.path.basename(path).startswith("iso_") or is_name_list(originals)}
        rest = [(error, noted) for _, error, path, _, noted in results if path not in names]
        if rest:
            print("without the lists of names (iso_*, and catalogs of mostly one to three words): %d slips, "
                  "warned %.1f%%, located within 2 %.1f%%, noted %.1f%%" %
                  (len(rest), 100.0 * sum(e is not None for e, _ in rest) / len(rest),
                   100.0 * sum(e is not None and abs(e) <= 2 for e, _ in rest) / len(rest),
                   100.0 * sum(n for _, n in rest) / len(rest)))
    if args.v:
        for kind, error, path, wrong, noted in results:
            if error is None or abs(error) > 2:
                print("  %s at text %d of %s: %s" % (kind, wrong, path, "missed" if error is None else "%+d" % error))
            elif not noted and not args.swaps:
                print("  %s at text %d of %s: located, the note wrong" % (kind, wrong, path))
        for path, _, shifts in cleans:
            if shifts:
                print("  false alarm: %s" % path)


if __name__ == "__main__":
    main()
