// Every line linemend writes on standard error, in the forms that editors'
// jump lists and build logs read: a located line begins with FILE:LINE, as
// compilers print it, and the others with the program's name, as GNU tools
// print them:
//   FILE:LINE: warning: TEXT
//   FILE:LINE: note: TEXT
//   linemend: FILE: cannot ACTION: REASON
//   linemend: FILE: warning: TEXT
//   linemend: FILE: error: TEXT
//   linemend: TEXT
// FILE is the argument as the user gave it, or the fixed file. No line break
// is added: the console writes each as a line.
#ifndef LINEMEND_DIAGNOSTICS_H_
#define LINEMEND_DIAGNOSTICS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "report/pair_report.h"

namespace linemend {

// "linemend: FILE: cannot ACTION: REASON", REASON the system's own words.
std::string failure_line(std::string_view file, std::string_view action, SystemError error);

// "linemend: TEXT": why the command line was not understood, or another
// fault that belongs to no file.
std::string program_line(std::string_view text);

// Arguments after the second file are ignored.
std::string ignored_arguments_line();

// An input that begins with the mark of `encoding` ("UTF-16", "UTF-32"),
// refused.
std::string wide_text_line(std::string_view file, std::string_view encoding);

// An input whose first bytes read as UTF-16 without a byte-order mark.
std::string unmarked_utf16_line(std::string_view file);

// An input whose lines end with CR alone, refused.
std::string cr_line_ends_line(std::string_view file);

// The translation ran out after `pairs` pairs: `texts` original texts, from
// line `line` of `original` on, are not in the fixed file `fixed` (not
// paired, when `fixed` is empty: a run that writes none).
std::string translation_ran_out_line(std::string_view original, std::uint64_t line, std::uint64_t pairs,
                                     std::uint64_t texts, std::string_view fixed);

// The same when the original's texts were not counted (a pipe or device
// that is not read further, or a read that failed).
std::string translation_ran_out_uncounted_line(std::string_view original, std::uint64_t line,
                                               std::uint64_t pairs, std::string_view fixed);

// The count of either line above that a read error stopped: at least `texts`
// texts of the original (or, when not `original`, of the translation) from
// line `line` of `file` on are not in `fixed`.
std::string leftover_count_failed_line(std::string_view file, bool original, std::uint64_t line,
                                       std::uint64_t pairs, std::uint64_t texts, std::string_view fixed);

// The original ended after `pairs` pairs: `texts` translation texts, from
// line `line` of `translation` on, are not in the fixed file `fixed`.
std::string original_ended_line(std::string_view translation, std::uint64_t line, std::uint64_t pairs,
                                std::uint64_t texts, std::string_view fixed);

// The pairs look shifted from the pair of translation line `translation_line`
// and original line `original_line` on.
std::string shift_line(std::string_view translation, std::uint64_t translation_line,
                       std::string_view original, std::uint64_t original_line);

// The note after a shift line that names the text to look at, on line
// `line` of `original` or `translation`, by `direction`; one of `candidates`
// texts that fit as well when there are more.
std::string direction_line(Direction direction, std::string_view original, std::string_view translation,
                           std::uint64_t line, int candidates = 1);

// The pairs do not look like texts and their translations.
std::string unrelated_line(std::string_view translation);

// "TRANS:L: note: from here on the texts do not look like translations of
// the originals near them": after a shift line where the pairs stop
// matching at every offset near (the rest another file's, or out of order).
std::string unmatched_line(std::string_view translation, std::uint64_t line);

// The pairs look right again from translation line `line` on.
std::string aligned_again_line(std::string_view translation, std::uint64_t line);

// `more` places beyond the ones named look shifted too.
std::string more_shifts_line(std::string_view translation, std::uint64_t more);

// Line `line` of `file` is passed over because of its first byte, `first`
// ('\t' or '/').
std::string passed_over_line(std::string_view file, std::uint64_t line, char first);

// A mending run put `slips` shifts right in the fixed file `fixed` and marked
// `checks` pairs to check; `line` is the fixed file's line of the first mark.
std::string mended_line(std::string_view fixed, std::uint64_t line, std::uint64_t slips, std::uint64_t checks);

// A mending run stopped at line `line` of the fixed file `fixed`: what it
// held for a text moved passed `most` bytes.
std::string mending_stopped_line(std::string_view fixed, std::uint64_t line, std::size_t most);

// A mending run found no shift to put right, and marked nothing.
std::string nothing_mended_line(std::string_view fixed);

}  // namespace linemend

#endif  // LINEMEND_DIAGNOSTICS_H_
