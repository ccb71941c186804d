// Where pairs that matched stop matching at every offset near, further on
// than the samples that tell whether the files belong together go.
#ifndef LINEMEND_REPORT_MATCH_WATCH_H_
#define LINEMEND_REPORT_MATCH_WATCH_H_

#include <cstddef>
#include <cstdint>

namespace linemend {

struct PairReport;

// The watch on pairs that stop matching, further on than the samples go: a
// file right for its first part and another file's, or out of order, after.
// A fall of the quick scores that the whole judging let go or rested on
// begins a watch, and so does a shift it finds; a watch whose quick scores
// do not stay well below the usual score gives way to the next fall, and
// lets its bytes go at the batch's end. Once the quick tier has judged
// watch_after pairs from where the fall began, and if their quick scores
// stayed low, a few of them are weighed as written by the odds against
// far-off pairs, and if those score low, all the pairs from watch_before
// before the fall: a stretch that matched as written, and after it pairs
// that fit no translation near them better than texts of the file taken at
// random do, make the place where they stop matching (report_tuning.h).
struct MatchWatch {
  bool watching = false;         // a watch is on
  std::uint64_t from = 0;        // where the fall watched began
  int usual = 0;                 // the quick tier's usual score then, in score units
  std::uint64_t due = UINT64_MAX;  // judged once the quick tier is here (UINT64_MAX: no watch)
  std::int64_t scores_before = 0;  // the quick scores the quick tier had counted when it began...
  std::uint64_t samples_before = 0;  // ...of this many pairs
  // The findings from this one on wait for the watch's verdict: a file
  // whose pairs stop matching often fits another offset by chance for a
  // while, and such a shift is no slip.
  std::size_t held_from = SIZE_MAX;
  std::uint64_t rest_until = 0;  // no watch begins at a fall before this pair
  std::uint64_t unmatched_from = UINT64_MAX;  // where a verdict found that the pairs stop matching
  // Grows by one a pair taken, to watch_spacing times watch_saved; each
  // watch weighed takes watch_spacing.
  std::int64_t allowance = 0;
};

// Begins a watch at a fall that began at pair `from`, unless one is on that
// does not give way, or the pairs a watch weighed reach past it.
void watch_fall(PairReport& report, std::uint64_t from);

// Begins a watch at a shift just found at pair `since` (or takes the watch
// on back there): a file whose pairs stop matching often fits another offset
// by chance for a while, and the shift is then no slip.
void watch_shift(PairReport& report, std::uint64_t since);

// The findings that are final: those that no watch may take back.
std::size_t settled_findings(const PairReport& report);

// The pairs whose quick scores the quick tier has counted since the watch
// began.
std::uint64_t quick_samples_since(const PairReport& report);

// Whether the quick scores counted since the watch began stayed well below
// the usual score.
bool watch_looks_low(const PairReport& report);

// Ends a watch whose pairs' quick scores, watch_least_quick of them at the
// least, do not look low: the bytes it would keep need not be.
void prune_watch(PairReport& report);

// Judges the watch once the quick tier is far enough past its fall (or the
// pairs have ended, `last`); records where the pairs stop matching, if they
// do, and then nothing more is looked for.
void judge_watch(PairReport& report, bool last);

}  // namespace linemend

#endif  // LINEMEND_REPORT_MATCH_WATCH_H_
