// Where a shift begins and what happened there. Once a judging is sure of a
// shift, the aligner (aligner.h) is run over the stretch and reads off the
// change; the places near it that may be the one instead are near_places.h's.
#ifndef LINEMEND_REPORT_PLACING_H_
#define LINEMEND_REPORT_PLACING_H_

#include <cstddef>
#include <cstdint>

#include "report/aligner.h"
#include "report/findings.h"
#include "report/held_texts.h"
#include "report/report_tuning.h"

namespace linemend {

struct PairReport;

// The aligner's rows and working state, for the shift being placed.
struct PlaceState {
  AlignRow rows[most_align_rows];
  AlignerState aligner;
  // Each translation of the stretch joined with the next, signed once (by
  // the translation's place from the stretch's first), and whether it is.
  SampledText joined_translations[most_align_rows + 2 * align_band + 1];
  std::int8_t joined_known[most_align_rows + 2 * align_band + 1] = {};  // 0 not yet, 1 signed, -1 cannot be
};

// Aligns pairs `low` to `last` from `old_offset` to `offset` (within the
// band of it), the change among pairs `from` to `to`, and reads off where the
// shift begins and what happened there; not found when the texts are not
// all held or no path gets there.
Placement place_shift(PairReport& report, std::uint64_t low, std::uint64_t from, std::uint64_t to,
                      std::uint64_t last, std::int64_t old_offset, std::int64_t offset);

// Aligns the last pairs, from pair `low` to the last, from `old_offset` to
// where the files end, and reads off a shift among them: the translations
// or originals one side has left after the last pair are the end of the
// path, which keeps the pairs as written or changes once. Not found when
// the texts are not all held, the files end further than align_band from
// the old offset, or no change fits better than none; Placement::lead says
// by how much it does.
Placement place_end(PairReport& report, std::uint64_t low, std::int64_t old_offset);

// Aligns pairs `low` to `last` from the current offset back to it, and reads
// off a text moved a few places or two texts swapped: the first change, and
// where the pairs are right again (Placement::back_pair). Texts joined are
// not weighed. Placement::lead is how much better that fits than the pairs
// as written all the way.
Placement place_return(PairReport& report, std::uint64_t low, std::uint64_t last);

}  // namespace linemend

#endif  // LINEMEND_REPORT_PLACING_H_
