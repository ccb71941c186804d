// The whole judging: called by a fall of the quick scores, it weighs the
// pairs of a stretch by the whole signatures at the current offset and at
// one either way, and sums the evidence for each neighbouring offset from
// where it began (a bounded CUSUM). A shift is sure when that passes a high
// bar and the pairs before it matched; the placing then says where it began.
// Pairs that never matched (texts that have nothing to do with each other)
// rest it, longer each time, and so do falls that come to nothing one after
// another. Over a long run it judges at most one pair in whole_share.
#ifndef LINEMEND_REPORT_WHOLE_JUDGING_H_
#define LINEMEND_REPORT_WHOLE_JUDGING_H_

#include <cstdint>

#include "report/report_tuning.h"

namespace linemend {

struct PairReport;

// The whole judging's offsets from the current one.
constexpr int whole_offsets[2] = {-1, 1};

// What the whole signatures said of one pair.
struct JudgedPair {
  float as_written = 0;  // the pair's score as written (at the current offset)
  float other[2] = {};   // against the translations at offsets -1 and +1 from it
};

// The whole judging's state.
struct WholeState {
  bool active = false;      // it judges the pairs too
  bool checking = false;    // it weighs only the first pairs of a fall, to tell whether to go on
  std::uint64_t check_end = 0;  // the pair after them
  float check_sum[2] = {};      // their evidence for offsets -1 and +1
  std::uint64_t fall_from = 0;  // where the fall that called it began
  std::uint64_t next = 0;       // the next pair it judges
  std::uint64_t from = 0;       // the first pair of this stretch
  float sum[2] = {};            // whole evidence for offsets -1 and +1
  float peak = 0;               // the most either has been in this stretch...
  std::uint64_t peak_start = 0;  // ...summed from this pair
  float cross_peak = 0;          // the most two neighbours' evidence has been, each for the other's offset
  std::uint64_t returned_until = 0;  // stretches ending here or before were aligned back already
  std::uint64_t start[2] = {};  // where each began
  std::uint64_t idle_pairs = 0;
  std::uint64_t reached_back = 0;  // times this stretch began again further back
  // The budget: each pair taken adds what it counts, each pair judged whole
  // takes whole_share times that.
  std::int64_t budget = 0;
  std::uint64_t falls_over_budget = 0;  // falls not judged: the whole judging had had its share
  std::uint64_t judged = 0;  // pairs judged in all, the same pair again included
  JudgedPair history[report_window];  // its scores, by pair
  std::uint64_t scored_from = 0, scored_until = 0;  // the pairs the history holds, at the current offset
};

// The most the whole judging's budget saves up, and what it starts with.
std::int64_t budget_saved(const ReportSettings& settings);

// The budget grows with the pairs taken, `units` of them, to its most.
void add_to_budget(PairReport& report, std::int64_t units);

// Starts the whole judging of a stretch at pair `from`.
void start_whole_judging(PairReport& report, std::uint64_t from);

// The whole judging, called by a fall that began at the quick tier's
// drop_start, first weighs the pairs from there; only when they look
// shifted does it judge from some way before it. Most falls are a few odd
// pairs: those the quick scores at the neighbouring offsets already tell are
// let go. `i` is the pair that called it.
void call_whole_judging(PairReport& report, std::uint64_t i);

// A fall at pair `i` that came to nothing (the pairs after it match as
// written). Falls that come to nothing in quick succession (texts alike in
// every way the whole judging weighs, whose quick features disagree) rest
// the whole judging as pairs that never matched do.
void let_fall_go(PairReport& report, std::uint64_t i);

// Judges pairs by the whole signatures as far as their texts have come; all
// the rest when `last`.
void judge_whole_pairs(PairReport& report, bool last);

}  // namespace linemend

#endif  // LINEMEND_REPORT_WHOLE_JUDGING_H_
