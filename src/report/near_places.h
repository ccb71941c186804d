// The places near the one the aligner names that a shift may begin at
// instead: those the whole judging's scores fit nearly as well (for a text
// passed over there, or a candidate's note), and a text written twice in a
// row, which tells where a copy took a place.
#ifndef LINEMEND_REPORT_NEAR_PLACES_H_
#define LINEMEND_REPORT_NEAR_PLACES_H_

#include <cstdint>

namespace linemend {

struct PairReport;

// The places within passed_over_reach of `since`, of pairs `low` to `last`,
// that fit within `margin` of the best of them, their scores drawn `zone`
// together (Finding::places_that_fit).
std::uint64_t places_that_fit(PairReport& report, int which, std::uint64_t low, std::uint64_t since,
                              std::uint64_t last, float zone, float margin);

// Where a shift of `step` (1 or -1) from `old_offset` that the scores place
// at pair `since` begins, when a text written twice in a row near it tells
// better: at the pair of the second copy, on the side that gained a text
// (the translation for +1). The copy must not match its original, and the
// text after it must; two texts alike translated alike are not a copy.
// Only pairs from `low` to `high` count.
std::uint64_t doubled_place(PairReport& report, std::int64_t old_offset, std::int64_t step,
                            std::uint64_t since, std::uint64_t low, std::uint64_t high);

// Where a shift of `step` from `old_offset` that the aligner placed at pair
// `since` begins, when a text written twice in a row further back tells:
// the nearest such copy back to pair `low` (doubled_reach at most) where
// the pairs from it on fit the new offset about as well as the old or
// better, the copy's own pair better (a list of names fits both alike);
// else `since`. Only texts held count.
std::uint64_t doubled_before(PairReport& report, std::int64_t old_offset, std::int64_t step,
                             std::uint64_t since, std::uint64_t low);

}  // namespace linemend

#endif  // LINEMEND_REPORT_NEAR_PLACES_H_
