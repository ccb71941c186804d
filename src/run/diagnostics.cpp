// The texts of the lines on standard error.
#include "run/diagnostics.h"

namespace linemend {

namespace {

// "FILE:LINE: KIND: TEXT", as compilers print a located line, so that an
// editor's jump list reads FILE and LINE; "linemend: FILE: KIND: TEXT" when
// `line` is 0.
std::string diagnostic(std::string_view file, std::uint64_t line, std::string_view kind,
                       std::string_view text) {
  // The prefix and the line number exclude each other, so both tests on `line` must agree. Lines
  // count from 1 here: a caller that passed 0 for a first line would get the form without a
  // location.
  std::string out = line > 0 ? std::string() : std::string("linemend: ");
  out += file;
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
  }
  out += ": ";
  out += kind;
  out += ": ";
  out += text;
  return out;
}

// "1 pair", "N pairs": a count and its noun.
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  // Only 1 takes `one`; 0 reads "0 pairs". The two forms may be longer than a noun, so callers
  // also put the verb in them to make it agree with the count.
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Where the texts left over are not: "in FIXED", or "paired" for a run that
// writes no fixed file (an empty `fixed`).
std::string not_where(std::string_view fixed) {
  // Both results follow "is" or "are" in the callers' sentences, so they begin with "not" and
  // carry no verb.
  return fixed.empty() ? std::string("not paired") : "not in " + std::string(fixed);
}

// "WHAT after N pairs; M texts of the SIDE from this line on are not in
// FIXED".
std::string left_over_line(std::string_view file, std::uint64_t line, std::string_view what,
                           std::uint64_t pairs, std::uint64_t texts, std::string_view side,
                           std::string_view fixed) {
  // This stands between the noun and its verb, hence the space at both ends. With 1 text of the
  // original and fixed.txt it gives "1 text of the original from this line on is not in
  // fixed.txt"; with 3, "3 texts of the original from this line on are not in fixed.txt".
  std::string rest = " of the " + std::string(side) + " from this line on ";
  return diagnostic(file, line, "warning",
                    std::string(what) + " after " + counted(pairs, "pair", "pairs") + "; " +
                        counted(texts, "text" + rest + "is", "texts" + rest + "are") + " " + not_where(fixed));
}

}  // namespace

// The action takes the place of the kind, so the line reads "linemend: FILE: cannot ACTION:
// REASON", the reason being the system's text for `error`.
std::string failure_line(std::string_view file, std::string_view action, SystemError error) {
  return diagnostic(file, 0, "cannot " + std::string(action), error_text(error));
}

// For messages about no file. It adds no kind, so a caller that wants one writes it into `text`,
// as ignored_arguments_line does.
std::string program_line(std::string_view text) { return "linemend: " + std::string(text); }

std::string ignored_arguments_line() {
  return program_line("warning: arguments after the second file are ignored");
}

std::string wide_text_line(std::string_view file, std::string_view encoding) {
  return diagnostic(file, 0, "error",
                    "this is " + std::string(encoding) + " text; save it as UTF-8 or ANSI and run again");
}

std::string unmarked_utf16_line(std::string_view file) {
  return diagnostic(file, 0, "warning",
                    "this looks like UTF-16 text without a byte-order mark; save it as UTF-8 and run again");
}

std::string cr_line_ends_line(std::string_view file) {
  return diagnostic(file, 0, "error",
                    "this file's lines end with CR alone; save it with CR LF or LF line ends and run again");
}

// The file that ran out is not the one located: `line` is a line of the original, where the texts
// left over begin. original_ended_line is the mirror of this.
std::string translation_ran_out_line(std::string_view original, std::uint64_t line, std::uint64_t pairs,
                                     std::uint64_t texts, std::string_view fixed) {
  return left_over_line(original, line, "the translation ran out", pairs, texts, "original", fixed);
}

// For when the texts left over have no count; the verb is always "are", as there is no number for
// it to agree with.
std::string translation_ran_out_uncounted_line(std::string_view original, std::uint64_t line,
                                               std::uint64_t pairs, std::string_view fixed) {
  return diagnostic(original, line, "warning",
                    "the translation ran out after " + counted(pairs, "pair", "pairs") +
                        "; the original's texts from this line on are " + not_where(fixed));
}

// `original` tells which side has texts left over, so the sentence names the other side as the one
// that ended. `file` and `line` must belong to the side left over; nothing here checks that.
// `texts` is a lower bound, since the count broke off.
std::string leftover_count_failed_line(std::string_view file, bool original, std::uint64_t line,
                                       std::uint64_t pairs, std::uint64_t texts, std::string_view fixed) {
  std::string rest = std::string(" of the ") + (original ? "original" : "translation") + " from this line on ";
  return diagnostic(file, line, "warning",
                    std::string(original ? "the translation ran out" : "the original ended") + " after " +
                        counted(pairs, "pair", "pairs") + "; at least " +
                        counted(texts, "text" + rest + "is", "texts" + rest + "are") + " " + not_where(fixed) +
                        " (the count stopped at a read error)");
}

std::string original_ended_line(std::string_view translation, std::uint64_t line, std::uint64_t pairs,
                                std::uint64_t texts, std::string_view fixed) {
  return left_over_line(translation, line, "the original ended", pairs, texts, "translation", fixed);
}

// Only the translation's place leads the line, where an editor's jump list reads it; the
// original's goes into the text in the same FILE:LINE form, such as "is paired with a.txt:41".
std::string shift_line(std::string_view translation, std::uint64_t translation_line,
                       std::string_view original, std::uint64_t original_line) {
  return diagnostic(translation, translation_line, "warning",
                    "the pairs look shifted from here on; this text is paired with " + std::string(original) +
                        ':' + std::to_string(original_line));
}

// The direction chooses the file named, so `line` must already be a line of that file: the
// original for translation_missing, original_extra and original_split, the translation for the
// other directions that give a line.
std::string direction_line(Direction direction, std::string_view original, std::string_view translation,
                           std::uint64_t line, int candidates) {
  // With 3 candidates this adds " (one of 3 texts that fit)"; with 1 or fewer it adds nothing.
  std::string one_of =
      candidates > 1 ? " (one of " + std::to_string(candidates) + " texts that fit)" : std::string();
  switch (direction) {
    case Direction::translation_missing:
      return diagnostic(original, line, "note", "the translation of this text looks missing" + one_of);
    case Direction::translation_extra:
      return diagnostic(translation, line, "note", "this text looks like one too many" + one_of);
    case Direction::original_missing:
      return diagnostic(translation, line, "note", "the original of this text looks missing" + one_of);
    case Direction::original_extra:
      return diagnostic(original, line, "note", "this text looks like one too many" + one_of);
    case Direction::translation_joined:
      return diagnostic(translation, line, "note", "this text looks like two joined" + one_of);
    case Direction::original_split:
      return diagnostic(original, line, "note", "this text looks split over two lines" + one_of);
    case Direction::none:
      break;
  }
  // Direction::none ends here: an empty string, without even a file name, means there is nothing
  // to say.
  return std::string();
}

std::string unrelated_line(std::string_view translation) {
  return diagnostic(translation, 0, "warning",
                    "the pairs do not look like texts and their translations; check that these two files "
                    "belong together");
}

std::string unmatched_line(std::string_view translation, std::uint64_t line) {
  return diagnostic(translation, line, "note",
                    "from here on the texts do not look like translations of the originals near them");
}

std::string aligned_again_line(std::string_view translation, std::uint64_t line) {
  return diagnostic(translation, line, "note", "the pairs look right again from here on");
}

// The verb changes with the count: "1 more place looks shifted", "4 more places look shifted".
// Zero is not treated apart and would read "0 more places look shifted".
std::string more_shifts_line(std::string_view translation, std::uint64_t more) {
  return diagnostic(
      translation, 0, "note",
      counted(more, "more place looks", "more places look") + " shifted; mend the first ones and run again");
}

// Any `first` but a tab is reported as '/', so a new kind of passed-over line needs its own
// wording here. The tab is named in words because it would not show between quotes.
std::string passed_over_line(std::string_view file, std::uint64_t line, char first) {
  return diagnostic(file, line, "note",
                    first == '\t' ? "this line is passed over because it begins with a tab"
                                  : "this line is passed over because it begins with '/'");
}

// The counts agree with their nouns separately: 1 slip and 2 checks give "1 slip mended, 2 pairs
// marked to check".
std::string mended_line(std::string_view fixed, std::uint64_t line, std::uint64_t slips, std::uint64_t checks) {
  return diagnostic(fixed, line, "note",
                    counted(slips, "slip", "slips") + " mended, " + counted(checks, "pair", "pairs") +
                        " marked to check");
}

// `most` is in bytes; the shift by 20 divides by 1048576 and rounds down, so 67108864 prints as 64
// and anything under one MiB as 0.
std::string mending_stopped_line(std::string_view fixed, std::uint64_t line, std::size_t most) {
  return diagnostic(fixed, line, "warning",
                    "mending stopped here: the texts after a text moved passed the " + std::to_string(most >> 20) +
                        " MiB it holds; the pairs after are as the offset reached has them");
}

std::string nothing_mended_line(std::string_view fixed) {
  return diagnostic(fixed, 0, "note", "no slip was found to mend");
}

}  // namespace linemend
