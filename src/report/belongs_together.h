// Whether the two files belong together at all: pairs sampled from the top
// (every pair of the first dense_samples, then one in sample_stride) weigh
// how much better each original fits the translations near it than an
// original sampled far before it does, by the odds against far-off pairs of
// one file. Where the files are a text and its translation that contrast is
// about 5; where they are not, 0 on the average, whatever genre, language or
// change over the whole file they share.
#ifndef LINEMEND_REPORT_BELONGS_TOGETHER_H_
#define LINEMEND_REPORT_BELONGS_TOGETHER_H_

#include <cstddef>
#include <cstdint>

#include "report/held_texts.h"
#include "report/report_tuning.h"

namespace linemend {

struct PairReport;

// The mark of a sample that matched at no offset clearly.
constexpr std::int64_t not_matched = INT64_MIN;

// The samples: how many, their contrasts, the offset each of the last
// stretch_samples matched at clearly (or not_matched), and whether a
// stretch of them matched.
struct SampleState {
  std::uint64_t next = 0;          // the next pair sampled
  std::uint64_t taken = 0;         // pairs sampled
  std::uint64_t stretch_taken = 0;  // of them, those weighed for a stretch that matched
  SampledText sampled[stretch_samples];  // the last samples' originals, by taken % stretch_samples
  std::uint64_t contrasts = 0;           // samples weighed against an earlier one's original
  float contrast_sum = 0, contrast_squares = 0;  // their contrasts, summed, and their squares
  std::uint64_t name_like = 0;                   // samples whose original looks like a short name
  std::int64_t matched_at[stretch_samples] = {};
  bool stretch_matched = false;
};

// Samples the pairs whose translations near them have all come.
void take_samples(PairReport& report);

// Whether, by the samples taken, the files look like texts that have
// nothing to do with each other (see ReportSettings::least_samples).
bool looks_unrelated(const PairReport& report);

}  // namespace linemend

#endif  // LINEMEND_REPORT_BELONGS_TOGETHER_H_
