// The quick tier, in front of the rest: the quick features (length, end
// punctuation, spaces) score every pair as written, in whole numbers, a
// block at a time where the texts are in the batch. When the scores fall
// well below what the file's pairs usually score (summed from where they
// began, a bounded CUSUM), the fall calls the whole judging; most falls are
// an odd pair or two, and the quick scores at the neighbouring offsets let
// those go first.
#ifndef LINEMEND_REPORT_QUICK_TIER_H_
#define LINEMEND_REPORT_QUICK_TIER_H_

#include <cstdint>

#include "report/report_tuning.h"

namespace linemend {

struct PairReport;

// The quick settings in the quick scores' units (score_unit).
struct QuickLimits {
  int margin = 0, clip = 0, trigger = 0, check_bar = 0, strong_trigger = 0, bump_bar = 0;
};

// The quick limits for `settings`.
QuickLimits quick_limits_of(const ReportSettings& settings);

// The quick tier's state; scores in score units.
struct QuickState {
  QuickLimits limits;
  std::uint64_t next = 0;                                    // the next pair it judges
  int usual = 0;                                             // the pairs' usual quick score, lately
  int usual_before = 0;                                      // the same a block before
  std::uint64_t pairs_seen = 0;                              // pairs judged quickly
  int block_scores = 0, block_steps = 0, block_samples = 0;  // the sums for the block being judged
  std::int64_t scores_done = 0;    // the quick scores of the blocks ended, summed...
  std::uint64_t samples_done = 0;  // ...of this many pairs
  int drop_sum = 0;               // quick evidence that the pairs' scores have fallen
  std::uint64_t drop_start = 0;   // where it began
  std::uint64_t quiet_until = 0;  // no fall calls the whole judging before this pair
  std::uint64_t fall_checked_until = 0;  // nor before this one, after a fall let go on its quick scores
  std::uint64_t false_falls = 0;         // falls let go lately, false_fall_spacing to each, less the pairs since
  std::uint64_t last_false_fall = 0;     // the pair where the last was let go
  std::uint64_t false_fall_quiet = 0;    // how long they rest the whole judging the next time
  std::uint64_t quiet = 0;               // how long pairs that never matched rest it the next time
  std::uint64_t falls_let_go = 0;        // falls the quick scores at the neighbouring offsets let go
};

// Takes the first pairs' own length ratio for the file's, before any of
// them is judged: translations into another script may be twice as long in
// bytes or more.
void take_first_step(PairReport& report);

// Whether the quick scores of the pairs from where a fall began lean, at
// the least, towards a neighbour's translation: most falls are a pair or
// two that score low at every offset, among pairs that match as written.
// Or whether the first of them lean clearly to a neighbour before the rest
// come back (a text moved a few places), or two neighbours lean to each
// other's translations (two texts swapped). True too when their texts have
// not all come, for the whole judging to tell.
bool fall_leans_away(PairReport& report);

// Judges pairs quickly as far as their translation texts have come, and
// the whole judging as far as it can when a fall calls it.
void judge_quickly(PairReport& report);

}  // namespace linemend

#endif  // LINEMEND_REPORT_QUICK_TIER_H_
