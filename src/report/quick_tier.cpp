// The quick tier: the quick scores of every pair, and the falls that call
// the whole judging.
#include "report/quick_tier.h"

#include <algorithm>

#include "report/pair_report.h"

namespace linemend {

namespace {

// Takes the quick scores and length steps of `samples` of `pairs` pairs,
// summed, into the block's sums, and moves the usual score and ratio on at
// the end of a block (the usual score at each call, before the first block
// ends).
void count_quick(PairReport& report, int scores, int steps, std::uint64_t pairs, int samples) {
  report.quick.block_scores += scores;
  report.quick.block_steps += steps;
  report.quick.block_samples += samples;
  report.quick.pairs_seen += pairs;
  std::uint64_t in_block = report.quick.pairs_seen % quick_block;
  if (report.quick.block_samples > 0 && (in_block == 0 || report.quick.pairs_seen < quick_block)) {
    if (in_block == 0) report.quick.usual_before = report.quick.usual;
    report.quick.usual = report.quick.block_scores / report.quick.block_samples;
  }
  if (in_block == 0) {
    report.quick.scores_done += report.quick.block_scores;
    report.quick.samples_done += static_cast<std::uint64_t>(report.quick.block_samples);
    if (report.quick.block_samples > 0) report.mean_step = report.quick.block_steps / report.quick.block_samples;
    report.quick.block_scores = report.quick.block_steps = report.quick.block_samples = 0;
  }
}

// Judges the fall of a pair scoring `score` below the usual score; true
// when the falls summed since they began call the whole judging.
bool judge_fall(PairReport& report, std::uint64_t i, int score) {
  const QuickLimits& limits = report.quick.limits;
  int fall = std::min(std::max(report.quick.usual - limits.margin - score, -limits.clip), limits.clip);
  if (report.quick.drop_sum == 0 && fall > 0) report.quick.drop_start = i;
  report.quick.drop_sum = std::max(0, report.quick.drop_sum + fall);
  return report.quick.drop_sum > limits.trigger && i >= report.quick.quiet_until && i >= report.quick.fall_checked_until;
}

// Judges `count` pairs from pair `first`, of one block, whose texts are in
// the batch (`originals`, `translations`): their quick scores, their falls
// against the last block's usual score, and their count; yields how many it
// judged: fewer when a fall called the whole judging. The same as
// judge_fall pair by pair, in locals.
std::uint64_t judge_block_quickly(PairReport& report, std::uint64_t first, const KeptLine* originals,
                                  const KeptLine* translations, std::uint64_t count) {
  const QuickLimits& limits = report.quick.limits;
  int floor = report.quick.usual - limits.margin, mean_step = report.mean_step;
  int drop_sum = report.quick.drop_sum;
  std::uint64_t drop_start = report.quick.drop_start;
  std::uint64_t callable_from = std::max(report.quick.quiet_until, report.quick.fall_checked_until);
  int score_sum = 0, step_sum = 0;
  std::int64_t units = 0;     // what the pairs count in the whole judging's budget
  std::uint64_t counted = 0;  // pairs already counted, up to a fall that called the whole judging
  for (std::uint64_t k = 0; k < count; ++k) {
    units += pair_units(originals[k].text.size(), translations[k].text.size());
    QuickSignature original = rough_quick_signature(originals[k].text);
    QuickSignature translation = rough_quick_signature(translations[k].text);
    int step = translation.log_length - original.log_length;
    int score = quick_odds.score(original, translation, step - mean_step);
    int fall = std::clamp(floor - score, -limits.clip, limits.clip);
    if (drop_sum == 0 && fall > 0) drop_start = first + k;
    drop_sum = std::max(0, drop_sum + fall);
    score_sum += score;
    step_sum += step;
    if (drop_sum <= limits.trigger || first + k < callable_from) continue;
    // The pairs up to it count now; a fall let go at once leaves the rest
    // of the block to this loop, else the whole judging takes it from here.
    report.quick.drop_sum = drop_sum;
    report.quick.drop_start = drop_start;
    count_quick(report, score_sum, step_sum, k + 1 - counted, static_cast<int>(k + 1 - counted));
    add_to_budget(report, units);
    score_sum = step_sum = 0;
    units = 0;
    counted = k + 1;
    call_whole_judging(report, first + k);
    if (report.whole.active) return k + 1;
    drop_sum = report.quick.drop_sum;
    callable_from = std::max(report.quick.quiet_until, report.quick.fall_checked_until);
  }
  report.quick.drop_sum = drop_sum;
  report.quick.drop_start = drop_start;
  if (count > counted) count_quick(report, score_sum, step_sum, count - counted, static_cast<int>(count - counted));
  add_to_budget(report, units);
  return count;
}

// Judges up to the rest of a block of pairs whose texts are both in the
// batch, `count` of them from pair `first`: their scores and their falls,
// where the pairs matched lately. Yields how many it judged: fewer when a
// fall called the whole judging.
std::uint64_t judge_in_batch(PairReport& report, std::uint64_t first, const KeptLine* originals,
                             const KeptLine* translations, std::uint64_t count) {
  count = std::min(count, quick_block - report.quick.pairs_seen % quick_block);
  bool starting = report.quick.pairs_seen < quick_block;
  if (first + count <= report.quick.quiet_until) {
    // Nothing is looked for while the whole judging rests: a sample keeps
    // the usual score and ratio, and grows the budget for all the pairs.
    int score_sum = 0, step_sum = 0, samples = 0;
    std::int64_t units = 0;
    for (std::uint64_t k = (resting_stride - first % resting_stride) % resting_stride; k < count;
         k += resting_stride, ++samples) {
      units += pair_units(originals[k].text.size(), translations[k].text.size());
      QuickSignature original = rough_quick_signature(originals[k].text);
      QuickSignature translation = rough_quick_signature(translations[k].text);
      int step = translation.log_length - original.log_length;
      step_sum += step;
      score_sum += quick_odds.score(original, translation, step - report.mean_step);
    }
    count_quick(report, score_sum, step_sum, count, samples);
    add_to_budget(report, samples > 0 ? units * static_cast<std::int64_t>(count) / samples
                                      : static_cast<std::int64_t>(count));
    return count;
  }
  if (!starting) return judge_block_quickly(report, first, originals, translations, count);
  // At the start, each pair is judged against the mean of those before it,
  // the first few only counted.
  std::uint64_t judged = 0;
  while (judged < count && !report.whole.active) {
    std::uint64_t k = judged++;
    QuickSignature original = rough_quick_signature(originals[k].text);
    QuickSignature translation = rough_quick_signature(translations[k].text);
    int step = translation.log_length - original.log_length;
    int score = quick_odds.score(original, translation, step - report.mean_step);
    bool called = report.quick.pairs_seen >= 8 && judge_fall(report, first + k, score);
    count_quick(report, score, step, 1, 1);
    add_to_budget(report, pair_units(originals[k].text.size(), translations[k].text.size()));
    if (called) call_whole_judging(report, first + k);
  }
  return judged;
}

}  // namespace

QuickLimits quick_limits_of(const ReportSettings& settings) {
  return QuickLimits{in_score_units(settings.drop_margin),    in_score_units(settings.quick_clip),
                     in_score_units(settings.quick_trigger),  in_score_units(settings.quick_check_bar),
                     in_score_units(settings.strong_trigger), in_score_units(settings.quick_bump_bar)};
}

void take_first_step(PairReport& report) {
  std::uint64_t pairs =
      std::min<std::uint64_t>({quick_block, report.original.count, report.translation.count});
  int step_sum = 0;
  int counted = 0;
  for (std::uint64_t k = 0; k < pairs; ++k) {
    ReportText* original = held(report.original, static_cast<std::int64_t>(k));
    ReportText* translation = held(report.translation, static_cast<std::int64_t>(k));
    if (original == nullptr || translation == nullptr) continue;
    step_sum += quick_of_text(*translation).log_length - quick_of_text(*original).log_length;
    ++counted;
  }
  if (counted > 0) report.mean_step = step_sum / counted;
}

bool fall_leans_away(PairReport& report) {
  const ReportSettings& settings = report.settings;
  std::uint64_t pairs = std::min<std::uint64_t>(settings.quick_check, most_quick_check);
  std::int64_t first = static_cast<std::int64_t>(report.quick.drop_start);
  if (report.quick.drop_start + pairs > report.original.count ||
      first + report.offset + static_cast<std::int64_t>(pairs) >= static_cast<std::int64_t>(report.translation.count))
    return true;
  QuickSignature originals[most_quick_check], translations[most_quick_check + 2];
  bool held_all = true;
  for (std::uint64_t k = 0; k < pairs; ++k)
    held_all = quick_of(report.original, first + static_cast<std::int64_t>(k), originals[k]) && held_all;
  for (std::uint64_t k = 0; k < pairs + 2; ++k) {
    std::int64_t j = first + report.offset + static_cast<std::int64_t>(k) - 1;
    // No text before the first: a neighbour that matches nothing.
    if (j < 0) translations[k] = QuickSignature{INT16_MAX, 0, 0};
    else held_all = quick_of(report.translation, j, translations[k]) && held_all;
  }
  if (!held_all) return true;
  const QuickLimits& limits = report.quick.limits;
  int gain[2] = {};
  // The most the gain for either offset has been on the way (a text moved a
  // few places), or two neighbours' gains crossed (two texts swapped).
  int bump = 0, ahead_before = 0;
  for (std::uint64_t k = 0; k < pairs; ++k) {
    auto score = [&](const QuickSignature& translation) {
      int step = translation.log_length - originals[k].log_length;
      return quick_odds.score(originals[k], translation, step - report.mean_step);
    };
    int here = score(translations[k + 1]);
    int pair_gain[2];
    for (int which = 0; which < 2; ++which) {
      pair_gain[which] = std::clamp(score(translations[k + 1 + whole_offsets[which]]) - here, -limits.clip, limits.clip);
      gain[which] += pair_gain[which];
    }
    bump = std::max({bump, gain[0], gain[1], ahead_before + pair_gain[0]});
    ahead_before = pair_gain[1];
  }
  return std::max(gain[0], gain[1]) >= limits.check_bar || bump >= limits.bump_bar;
}

void judge_quickly(PairReport& report) {
  ReportSide &original = report.original, &translation = report.translation;
  while (!report.stopped && report.quick.next < original.count) {
    std::uint64_t i = report.quick.next;
    std::int64_t j = static_cast<std::int64_t>(i) + report.offset;
    if (j >= static_cast<std::int64_t>(translation.count)) return;  // its translation has not come yet
    if (!report.whole.active && in_batch(original, static_cast<std::int64_t>(i)) &&
        in_batch(translation, j)) {
      std::uint64_t end = static_cast<std::uint64_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(original.count),
                                 static_cast<std::int64_t>(translation.count) - report.offset));
      report.quick.next += judge_in_batch(
          report, i, original.batch + (i - original.batch_from),
          translation.batch + (static_cast<std::uint64_t>(j) - translation.batch_from), end - i);
    } else {
      ReportText* o = held(original, static_cast<std::int64_t>(i));
      ReportText* t = held(translation, j);
      ++report.quick.next;
      if (o != nullptr && t != nullptr) {
        const QuickSignature &o_quick = quick_of_text(*o), &t_quick = quick_of_text(*t);
        int step = t_quick.log_length - o_quick.log_length;
        int score = quick_odds.score(o_quick, t_quick, step - report.mean_step);
        bool called = judge_fall(report, i, score);
        count_quick(report, score, step, 1, 1);
        add_to_budget(report, pair_units(o->size, t->size));
        if (called && !report.whole.active) call_whole_judging(report, i);
      }
    }
    // It judges as far as it can; a shift it finds sends the quick judging
    // back to the pair after it.
    if (report.whole.active) judge_whole_pairs(report, false);
    if (report.quick.next >= report.watch.due) judge_watch(report, false);
  }
}

}  // namespace linemend
