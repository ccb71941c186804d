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

// Whether a text looks like a short name: one to `words` words of letters
// (any byte above ASCII counts as one), with at most ' and - between, and
// few bytes; `labels` lets in a program's labels too: a mnemonic's _ or &,
// and a : or ... at the end.
bool looks_like_a_name(const ReportSettings& settings, const ReportText& text, int words = 3,
                       bool labels = false);

// Samples the pairs whose translations near them have all come.
void take_samples(PairReport& report);

// Whether, by the samples taken, the files look like texts that have
// nothing to do with each other (see ReportSettings::least_samples).
bool looks_unrelated(const PairReport& report);

}  // namespace linemend

#endif  // LINEMEND_REPORT_BELONGS_TOGETHER_H_
