// Whether the two files belong together at all: pairs sampled from the top
// (every pair of the first dense_samples, then one in sample_stride) weigh
// how much better each original fits the translations near it than an
// original sampled far before it does, by the odds against far-off pairs of
// one file. Once the findings are all in, each sample counts that contrast
// at the translation the findings pair it with (a slip found later moves
// it): where the files are a text and its translation the mean is about 5,
// where they are not 0, whatever genre, language or change over the whole
// file they share.
#ifndef LINEMEND_REPORT_BELONGS_TOGETHER_H_
#define LINEMEND_REPORT_BELONGS_TOGETHER_H_

#include <cstddef>
#include <cstdint>

#include "report/edge_judging.h"
#include "report/held_texts.h"
#include "report/report_tuning.h"

namespace linemend {

struct PairReport;

// The mark of a sample that matched at no offset clearly.
constexpr std::int64_t not_matched = INT64_MIN;

// The mark of a contrast not weighed: the translation was before the first.
constexpr float no_contrast = -1e30f;

// A sample weighed against an earlier one's original: its contrast with
// each translation near it, and the offset those are counted from.
struct SampleContrast {
  std::uint64_t pair = 0;   // the sample's original
  std::int64_t offset = 0;  // the offset the findings had when it was taken
  // By the translation's place from that offset, most_start_offsets first;
  // no_contrast where none was weighed.
  float contrast[2 * most_start_offsets + 1];
  // Its best score with those translations less the earlier original's
  // best with them: the contrast wherever the partner is near.
  float best_contrast = 0;
  bool name_like = false;  // its original looks like a short name
};

// The samples: how many, their contrasts, the offset each of the last
// stretch_samples matched at clearly (or not_matched), and whether a
// stretch of them matched.
struct SampleState {
  std::uint64_t next = 0;          // the next pair sampled
  std::uint64_t taken = 0;         // pairs sampled
  std::uint64_t stretch_taken = 0;  // of them, those weighed for a stretch that matched
  SampledText sampled[stretch_samples];  // the last samples' originals, by taken % stretch_samples
  std::uint64_t contrasts = 0;           // samples weighed against an earlier one's original
  SampleContrast weighed[most_contrasts];  // the first most_contrasts of them
  std::int64_t matched_at[stretch_samples] = {};
  bool stretch_matched = false;
};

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

// Samples the pairs whose translations near them have all come.
void take_samples(PairReport& report);

// Whether, by the samples taken, the files look like texts that have
// nothing to do with each other (see ReportSettings::least_samples).
bool looks_unrelated(const PairReport& report);

}  // namespace linemend

#endif  // LINEMEND_REPORT_BELONGS_TOGETHER_H_
