// The first and the last pairs, which the judging as the pairs stream by
// cannot weigh: a title line or a text lost at the top shifts every pair,
// and a shift among the last pairs has only a few after it. The first pairs
// are judged at offsets up to start_offsets either way before anything is
// taken for right; where they tell neither way, the pairs from the top are
// weighed on at every offset until they do (the watch on the top). The last
// pairs are judged so when the pairs end.
#ifndef LINEMEND_REPORT_EDGE_JUDGING_H_
#define LINEMEND_REPORT_EDGE_JUDGING_H_

#include <algorithm>
#include <cstdint>

#include "report/findings.h"
#include "report/report_tuning.h"

namespace linemend {

struct PairReport;
struct TextsLeft;

// The most offsets the first pairs are weighed at, either way (a bound).
constexpr int most_start_offsets = 8;
constexpr int top_offsets = 2 * most_start_offsets + 1;

// The offsets the first pairs are weighed at, either way.
inline int start_widest(const ReportSettings& settings) {
  return std::clamp(settings.start_offsets, 1, most_start_offsets);
}

// The pairs from the top, weighed on at each offset while the start is
// open; for each offset, where its shift would begin (and the finding,
// ready, as the texts there go), its evidence summed from there (with no
// margin: texts that tell nothing count nothing), and how much better the
// pairs matched at it than at any other.
struct TopState {
  bool open = false;
  std::uint64_t next = 0;   // the next pair it weighs
  std::uint64_t units = 0;  // the pairs it weighed, counted as top_most counts them
  std::uint64_t from[top_offsets] = {};
  Finding findings[top_offsets];
  float sum[top_offsets] = {}, lead[top_offsets] = {};
  // The lowest either sum has been, and the pair where the evidence was: a
  // shift from the top never fell far.
  float sum_low[top_offsets] = {}, lead_low[top_offsets] = {};
  std::uint64_t low_at[top_offsets] = {};
  float history[report_window][top_offsets] = {};  // the evidence up to each of the last pairs weighed
};

// Judges the first pairs, once their texts and those of the offsets weighed
// have come, or when there are no more (`last`), before anything is taken
// for right.
void judge_start(PairReport& report, bool last);

// Weighs the pairs from the top at each offset as far as their texts have
// come (all the rest when `last`), while the start is open.
void watch_top(PairReport& report, bool last);

// The evidence from the top for offset number `d` in the pairs before
// `since`; false when the watch has gone too far past them to tell.
bool top_sum_before(const PairReport& report, int d, std::uint64_t since, float& sum);

// Takes the shift from the top to offset number `d`; the pairs weighed
// already are not judged again.
void take_top_shift(PairReport& report, int d);

// Judges the last pairs when the pairs end, with what one side has left
// after them (`left`): the aligner over them, flushed, or where the files
// end further apart than its band, a window at offsets either way, whose bar
// is lower when one side has texts left, which says that a shift happened.
void judge_end(PairReport& report, const TextsLeft& left);

}  // namespace linemend

#endif  // LINEMEND_REPORT_EDGE_JUDGING_H_
