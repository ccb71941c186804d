// PairReport: watches the pairs as they are written and finds where they stop
// matching (a text missing, doubled, joined or split in one file) and where
// they match again. Pure code over fixed memory, fed a batch at a time.
#ifndef LINEMEND_PAIR_REPORT_H_
#define LINEMEND_PAIR_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "line_source.h"

namespace linemend {

enum class FindingKind {
  shift,          // the pairs look shifted from this pair on
  aligned_again,  // the pairs look right again from this pair on
};

// A place where the pairs change.
struct Finding {
  FindingKind kind = FindingKind::shift;
  std::uint64_t original_line = 0;     // the pair's original text
  std::uint64_t translation_line = 0;  // the pair's translation text
  // For a shift: the file that lost a text (or whose partner gained one), and
  // the stretch of its lines where a text may have been passed over.
  bool lost_on_original = false;
  std::uint64_t look_after = 0, look_before = 0;
  std::optional<PassedOverText> note;  // such a text, once looked for
};

// The most shift findings kept; more are only counted.
constexpr std::size_t most_shift_findings = 10;

struct PairReport {
  Finding findings[2 * most_shift_findings];
  std::size_t finding_count = 0;
  std::uint64_t shifts_found = 0;  // all shift findings, kept or only counted
};

// Takes the next `count` pairs, in order: originals[i] with translations[i].
void add_pairs(PairReport& report, const KeptLine* originals, const KeptLine* translations,
               std::size_t count);

// The pairs have ended: judges the last ones too.
void finish_report(PairReport& report);

}  // namespace linemend

#endif  // LINEMEND_PAIR_REPORT_H_
