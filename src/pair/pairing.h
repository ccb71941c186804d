// pair_lines: the loop that takes the kept lines of the original and of the
// translation in step and writes each pair to fixed.txt, handing the pairs to
// the pairing report as well; and the count of the texts one side has left
// when the other runs out.
#ifndef LINEMEND_PAIRING_H_
#define LINEMEND_PAIRING_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "read/line_source.h"
#include "report/pair_report.h"
#include "write/fixed_file.h"

namespace linemend {

// Kept lines pair_lines takes from each input at once.
constexpr std::size_t pair_batch = 256;

// Whether an original text ends the work after its own pair: it begins "!!!".
bool is_end_marker(std::string_view text);

// Why the pairing stopped.
enum class PairingEnd {
  end_marker,           // an original text beginning "!!!" was paired
  original_ended,       // the original has no further text
  translation_ran_out,  // an original text had no translation left; it is not written
  read_failed,          // reading an input failed; the line being read is not written
  write_failed,         // writing fixed.txt failed
};

// The report's findings as a run tells them: copied out of the report as it
// makes them, each shift with the text passed over that may say why (and
// moved to it, where it fits the scores as well).
struct NotedFindings {
  Finding findings[2 * most_shift_findings];
  std::size_t count = 0;
};

// What the pairing did.
struct PairingOutcome {
  std::uint64_t pairs = 0;  // pairs written
  PairingEnd end = PairingEnd::original_ended;
  NotedFindings noted;  // the report's findings so far
};

// Pairs kept lines into `writer` (none for a run that only reports) until
// one of the ends above, and hands the pairs to `report` as they are
// written. Once the translation has run out, the original's unpaired text
// is the next one it yields.
PairingOutcome pair_lines(LineSource& original, LineSource& translation, FixedFileWriter* writer,
                          PairReport& report);

// Takes the findings of the report that `noted` does not hold yet, and
// looks for each shift's passed-over text in the file that lost a text,
// while the sources still remember it. pair_lines does this as it goes; the
// findings made when the pairs end need it once more.
void note_findings(const PairReport& report, NotedFindings& noted, const LineSource& original,
                   const LineSource& translation);

// The texts of one side beyond the last pair.
struct Leftover {
  bool original = false;         // the original's texts (the translation ran out), or the translation's
  std::uint64_t first_line = 0;  // the line of the first of them
  std::uint64_t texts = 0;       // how many: to the end, or to and including the original's end marker
  bool counted = false;          // false when they could not be counted
  bool count_failed = false;     // a read failed part-way: `texts` are those read before it
  // The first of them, as many as the report weighs (align_band), copied
  // (the first feature_bytes of each), with their lines.
  std::string first_texts[align_band] = {};
  std::uint64_t first_numbers[align_band] = {};
  std::size_t first_count = 0;
};

// The texts left, as the report takes them, in `lines` (which hold views of
// `leftover`'s copies); none without a leftover.
TextsLeft texts_left(const std::optional<Leftover>& leftover, KeptLine (&lines)[align_band]);

// After a pairing that ended because one side ran out, reads the other side
// on to its end, to count its texts. None when the side has none left, or is
// a pipe or device (which may never end, so it is not read further) with no
// text already read, or when reading it fails before one is known. A read
// that fails stays in the side's error, as any read error does.
std::optional<Leftover> count_leftover(LineSource& original, LineSource& translation,
                                       const PairingOutcome& outcome);

}  // namespace linemend

#endif  // LINEMEND_PAIRING_H_
