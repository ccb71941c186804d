#!/usr/bin/env python3
"""Measures the shape of a text cut in two, for src/report/split_shape.inc.

How often a text cut at the first space past its middle (as an editor
splits a line, report_eval's split_text) leaves its first half without an
end mark, or with each end mark, and its second half starting in upper or
lower case or neither; and the same of whole texts. The originals of the
installed gettext catalogs the report's odds were measured on, one
language of each domain (their originals are the same). The end classes
are the report's for ASCII marks (".:?!)]\\"'>;," after trailing spaces
and an escaped line end, as quick_signature takes them; full-width marks
count as none here), a rate is (count + 1) / (texts + classes).

  python3 bench/split_shape.py > src/report/split_shape.inc
"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_eval  # noqa: E402

END_MARKS = b".:?!)]\"'>;,"
END_CLASSES = 16


def end_class(text):
    """The end class of a text: 0 for no end mark, 1 for an empty text."""
    text = text.rstrip(b" ")
    while text.endswith(b"\\n"):
        text = text[:-2].rstrip(b" ")
    if not text:
        return 1
    at = END_MARKS.find(text[-1:])
    return 0 if at < 0 else 2 + at


def case_class(text):
    """The first byte's case: 0 none, 1 upper, 2 lower."""
    if not text:
        return 0
    c = text[0]
    return 1 if 65 <= c <= 90 else 2 if 97 <= c <= 122 else 0


def rates(counts, classes):
    total = sum(counts.values())
    return ["%sf" % ("%.3g" % ((counts[k] + 1) / (total + classes))) for k in range(classes)]


def main():
    found = [entry for entry in report_eval.catalogs(True) if report_eval.for_training(entry[0])]
    cut_end, cut_case, text_end, text_case = (collections.Counter() for _ in range(4))
    domains = set()
    for path, originals, _ in found:
        domain = os.path.basename(path)
        if domain in domains:
            continue
        domains.add(domain)
        for text in originals:
            text_end[end_class(text)] += 1
            text_case[case_class(text)] += 1
            if len(text) < 8 or b" " not in text:
                continue
            first, second = report_eval.split_text(text)
            cut_end[end_class(first)] += 1
            cut_case[case_class(second)] += 1
    print("// Measured by bench/split_shape.py on %d catalogs, one language of each: the rates of each end" % len(domains))
    print("// class and first letter's case, (count + 1) / (texts + classes), of texts cut in two and whole.")
    print("struct SplitShape {")
    print("  float cut_end[%d], cut_case[3];    // of a text cut: the first half's end class, the second half's case"
          % END_CLASSES)
    print("  float text_end[%d], text_case[3];  // of whole texts" % END_CLASSES)
    print("};")
    print("constexpr SplitShape split_shape = {")
    for counts, classes in ((cut_end, END_CLASSES), (cut_case, 3), (text_end, END_CLASSES), (text_case, 3)):
        print("    {%s}," % ", ".join(rates(counts, classes)))
    print("};")


if __name__ == "__main__":
    main()
