// Judging the first and the last pairs, and the watch on the top.
#include "report/edge_judging.h"

#include <algorithm>
#include <cassert>

#include "report/near_places.h"
#include "report/pair_report.h"

namespace linemend {

namespace {

// The whole scores of up to most_start_pairs pairs at each offset weighed
// from the current one: [d][k] is pair first + k's at offset d - widest.
using OffsetScores = float[top_offsets][most_start_pairs];

// Scores `pairs` pairs from `first` at each offset weighed; a text with no
// partner matches nothing.
void score_offsets(PairReport& report, std::uint64_t first, std::uint64_t pairs, OffsetScores& scores) {
  const ReportSettings& settings = report.settings;
  int widest = start_widest(settings);
  for (int d = 0; d <= 2 * widest; ++d) {
    for (std::uint64_t k = 0; k < pairs; ++k) {
      std::int64_t i = static_cast<std::int64_t>(first + k), j = i + report.offset + d - widest;
      scores[d][k] = std::max(j < 0 ? settings.unmatched : whole_score(report, i, j), settings.unmatched);
    }
  }
}

// How much better pairs `from` to `end` score at offset number `d` than at
// the best other offset weighed, summed.
float lead_over_others(const OffsetScores& scores, int widest, int d, std::uint64_t from, std::uint64_t end) {
  float lead = 0;
  for (std::uint64_t k = from; k < end; ++k) {
    float other = -1e30f;
    for (int e = 0; e <= 2 * widest; ++e)
      if (e != d) other = std::max(other, scores[e][k]);
    lead += scores[d][k] - other;
  }
  return lead;
}

// Where a shift among `pairs` pairs begins, at `latest` or before: the pairs
// before it as written, a pair or two matching nothing, the rest at the new
// offset (`shifted`); where texts alike (a row of menu names) fit either way,
// the earliest place that fits about as well.
std::uint64_t shift_place(const ReportSettings& settings, const float* as_written, const float* shifted,
                          std::uint64_t pairs, std::uint64_t latest) {
  float fits[most_start_pairs];
  float most = -1e30f, before = 0;
  for (std::uint64_t r = 0; r <= latest; before += as_written[r++]) {
    float fit = -1e30f, after = 0;
    for (std::uint64_t k = r + 3; k < pairs; ++k) after += shifted[k];
    for (std::uint64_t unmatched = 3; unmatched-- > 0;) {
      if (r + unmatched >= pairs) continue;
      after += shifted[r + unmatched];  // now the pairs from r + unmatched on
      fit = std::max(fit, before + static_cast<float>(unmatched) * settings.unmatched + after);
    }
    fits[r] = fit;
    most = std::max(most, fit);
  }
  for (std::uint64_t r = 0; r <= latest; ++r)
    if (fits[r] >= most - 2.0f) return r;
  return latest;
}

// Judges the pairs from `first` to `end` against the translations up to
// start_offsets either way of the current offset: whether they shift from
// one of them on, with at least `least_after` pairs of evidence. The
// evidence for the new offset, summed from the pair where the shift begins,
// must pass `sure`, and the pairs must match there, on the average, by
// `lead_bar` better than at any other offset, or the files may have nothing
// to do with each other. With `from_top` set, only a shift that begins
// within that many pairs of `first`, and whose first pairs alone give half
// the evidence, counts. Records the shift; false when there is none.
bool judge_window(PairReport& report, std::uint64_t first, std::uint64_t end, std::uint64_t least_after,
                  float sure, float lead_bar, std::uint64_t from_top = 0) {
  const ReportSettings& settings = report.settings;
  std::uint64_t pairs = std::min<std::uint64_t>(end - first, most_start_pairs);
  if (pairs < least_after) return false;
  int widest = start_widest(settings);
  std::int64_t base = report.offset;
  OffsetScores scores;
  score_offsets(report, first, pairs, scores);
  const float* as_written = scores[widest];
  float best = sure;
  int best_d = widest;
  std::uint64_t best_from = 0;
  for (int d = 0; d <= 2 * widest; ++d) {
    if (d == widest) continue;
    float from_here = 0;
    for (std::uint64_t k = pairs; k-- > 0;) {
      from_here += std::clamp(scores[d][k] - as_written[k] - settings.whole_margin, -settings.whole_clip,
                              settings.whole_clip);
      if (k + least_after <= pairs && (from_top == 0 || k <= from_top) && from_here > best) {
        best = from_here;
        best_d = d;
        best_from = k;
      }
    }
  }
  if (best_d == widest) return false;
  if (from_top > 0) {
    float early = 0;
    for (std::uint64_t k = best_from; k < std::min(pairs, best_from + 16); ++k)
      early += std::clamp(scores[best_d][k] - as_written[k] - settings.whole_margin, -settings.whole_clip,
                          settings.whole_clip);
    if (early < sure / 2) return false;
  }
  std::int64_t best_offset = base + best_d - widest;
  best_from = shift_place(settings, as_written, scores[best_d], pairs, best_from);
  if (best_d == widest + 1 || best_d == widest - 1)
    best_from =
        doubled_place(report, base, best_d - widest, first + best_from, first, first + pairs - 1) - first;
  float lead = lead_over_others(scores, widest, best_d, best_from, pairs);
  if (lead < lead_bar * static_cast<float>(pairs - best_from)) return false;
  // The aligner over the window names the pair and what happened, where the
  // shift is within its band.
  Placement placement =
      place_shift(report, first, first, first + pairs - 1, first + pairs - 1, base, best_offset);
  std::uint64_t since =
      placement.found && placement.offset == best_offset ? placement.pair : first + best_from;
  record_finding(report, since, base, best_offset, placement);
  report.offset = best_offset;
  report.offset_since = since;
  return true;
}

// Adds pair `k`, its whole scores at each offset weighed in `scores`, to the
// sums from the top for offset number `d`.
void add_to_top(PairReport& report, std::uint64_t k, int d, const float* scores) {
  const ReportSettings& settings = report.settings;
  int widest = start_widest(settings);
  float other = -1e30f;
  for (int e = 0; e <= 2 * widest; ++e)
    if (e != d) other = std::max(other, scores[e]);
  report.top.sum[d] += std::clamp(scores[d] - scores[widest], -settings.whole_clip, settings.whole_clip);
  report.top.lead[d] += scores[d] - other;
  if (report.top.sum[d] < report.top.sum_low[d]) {
    report.top.sum_low[d] = report.top.sum[d];
    report.top.low_at[d] = k;
  }
  report.top.history[k & window_mask][d] = report.top.sum[d];
  report.top.lead_low[d] = std::min(report.top.lead_low[d], report.top.lead[d]);
}

// Opens the watch on the top when the first `pairs` pairs, which tell no
// shift, do not clearly match as written either.
void open_top_watch(PairReport& report, std::uint64_t pairs) {
  const ReportSettings& settings = report.settings;
  if (settings.top_most == 0 || pairs < 8) return;
  int widest = start_widest(settings);
  OffsetScores scores;
  score_offsets(report, 0, pairs, scores);
  const float* as_written = scores[widest];
  if (lead_over_others(scores, widest, widest, 0, pairs) >= settings.top_clear * static_cast<float>(pairs)) return;
  std::uint64_t latest = std::min<std::uint64_t>(settings.start_again_from, pairs - 1);
  for (auto& sums : report.top.history) std::fill(std::begin(sums), std::end(sums), 0.0f);
  for (int d = 0; d <= 2 * widest; ++d) {
    report.top.sum[d] = report.top.lead[d] = report.top.sum_low[d] = report.top.lead_low[d] = 0;
    report.top.low_at[d] = 0;
    if (d == widest) continue;
    std::uint64_t from = shift_place(settings, as_written, scores[d], pairs, latest);
    bool filled = fill_finding(report, report.top.findings[d], from, report.offset, report.offset + d - widest);
    assert(filled);  // the first pairs are all held
    if (!filled) return;
    report.top.from[d] = from;
    for (std::uint64_t k = from; k < pairs; ++k) {
      float pair[top_offsets];
      for (int e = 0; e <= 2 * widest; ++e) pair[e] = scores[e][k];
      add_to_top(report, k, d, pair);
    }
  }
  report.top.open = true;
  report.top.next = report.top.units = pairs;
}

// Whether the evidence from the top for offset number `d` makes its shift
// sure.
bool top_shift_sure(const PairReport& report, int d) {
  const ReportSettings& settings = report.settings;
  // The evidence was lowest well after the top: the shift began there.
  if (report.top.sum_low[d] < -settings.top_late_dip &&
      report.top.low_at[d] > report.top.from[d] + settings.start_again_from)
    return false;
  float pairs = static_cast<float>(report.top.next - report.top.from[d]);  // weighed for the offset
  // Pairs that match the new offset better than any other, from the top.
  if (report.top.lead_low[d] >= -settings.top_dip && report.top.lead[d] > settings.top_lead_sure &&
      report.top.lead[d] >= settings.top_lead_rate * pairs)
    return true;
  // Or evidence for it over the pairs as written, where texts alike match
  // other offsets about as well.
  return report.top.sum_low[d] >= -settings.top_dip && report.top.sum[d] > settings.top_sure &&
         report.top.sum[d] >= settings.top_rate * pairs && report.top.lead[d] >= settings.top_lead_least * pairs;
}

// The most that pairs `from` to `end` (the last pair's next) score as
// written, as far as their translations go; `never` for none.
float most_written_from(PairReport& report, std::uint64_t from, std::uint64_t end) {
  float most = never;
  for (std::uint64_t k = from; k < end; ++k) {
    std::int64_t i = static_cast<std::int64_t>(k), j = i + report.offset;
    if (j >= static_cast<std::int64_t>(report.translation.count)) break;
    most = std::max(most, whole_score(report, i, j));
  }
  return most;
}

}  // namespace

void judge_start(PairReport& report, bool last) {
  const ReportSettings& settings = report.settings;
  std::uint64_t longest = std::max(settings.start_pairs, settings.start_pairs_again);
  std::uint64_t needed = longest + static_cast<std::uint64_t>(settings.start_offsets) + 1;
  if (!last && (report.original.count < needed || report.translation.count < needed)) return;
  report.started = true;
  take_first_step(report);
  std::uint64_t pairs =
      std::min<std::uint64_t>({settings.start_pairs, most_start_pairs, report.original.count});
  bool found = judge_window(report, 0, pairs, 8, settings.start_sure, settings.start_lead);
  // First texts with little to go on (a row of menu names): a longer
  // stretch may tell a shift from the top, and only that (a later one is
  // placed better as the pairs stream by).
  std::uint64_t again = std::min<std::uint64_t>({settings.start_pairs_again, most_start_pairs, report.original.count});
  if (!found && again > pairs)
    found = judge_window(report, 0, again, 8, settings.start_sure, settings.start_lead, settings.start_again_from);
  if (found) report.quick.next = report.offset_since;
  else open_top_watch(report, std::max(pairs, again));
}

void watch_top(PairReport& report, bool last) {
  const ReportSettings& settings = report.settings;
  int widest = start_widest(settings);
  while (report.top.open && report.top.next < report.original.count) {
    std::uint64_t i = report.top.next;
    std::int64_t first_j = static_cast<std::int64_t>(i) + report.offset - widest;
    if (!last && (i + 1 >= report.original.count ||
                  first_j + 2 * widest + 1 >= static_cast<std::int64_t>(report.translation.count)))
      return;
    float scores[top_offsets];
    for (int d = 0; d <= 2 * widest; ++d) {
      std::int64_t j = first_j + d;
      scores[d] = std::max(j < 0 ? settings.unmatched : whole_score(report, static_cast<std::int64_t>(i), j),
                           settings.unmatched);
    }
    ++report.top.next;
    int sure = -1;
    float nearest = -1e30f;
    for (int d = 0; d <= 2 * widest; ++d) {
      if (d == widest) continue;
      add_to_top(report, i, d, scores);
      nearest = std::max(nearest, report.top.sum[d]);
      if (top_shift_sure(report, d) && (sure < 0 || report.top.sum[d] > report.top.sum[sure])) sure = d;
    }
    if (sure >= 0) {
      take_top_shift(report, sure);
      return;
    }
    // Long texts cost the more to weigh: a pair counts as it does in the
    // whole judging's budget.
    const ReportText* original = held(report.original, static_cast<std::int64_t>(i));
    const ReportText* translation = held(report.translation, first_j + widest);
    report.top.units += static_cast<std::uint64_t>(
        pair_units(original != nullptr ? original->size : 0, translation != nullptr ? translation->size : 0));
    if (nearest < -settings.top_sure || report.top.units >= settings.top_most ||
        report.top.next >= most_decision_delay)
      report.top.open = false;
  }
}

bool top_sum_before(const PairReport& report, int d, std::uint64_t since, float& sum) {
  if (since >= report.top.next) {
    sum = report.top.sum[d];
  } else if (since == 0) {
    sum = 0;
  } else if (report.top.next - since < report_window) {
    sum = report.top.history[(since - 1) & window_mask][d];
  } else {
    return false;
  }
  return true;
}

void take_top_shift(PairReport& report, int d) {
  report.top.open = false;
  keep_finding(report, report.top.findings[d]);
  report.offset += d - start_widest(report.settings);
  report.offset_since = report.top.from[d];
  report.whole.active = report.whole.checking = false;
  report.quick.drop_sum = 0;
  report.whole.scored_from = report.whole.scored_until = 0;  // the scores were at the old offset
  report.quick.next = report.top.next;
}

void judge_end(PairReport& report, const TextsLeft& left) {
  const ReportSettings& settings = report.settings;
  std::uint64_t end = report.original.count;
  std::uint64_t first =
      std::max(next_shift_from(report), end > settings.end_pairs ? end - settings.end_pairs : 0);
  first = std::max(first, report.original.bytes_from + 1);
  assert(left.count <= align_band && (left.count == 0 || left.any));
  if (settings.end_lead > 0) {
    // The aligner, flushed: the last pairs and the first texts one side has
    // left, unpaired, as one path. Those texts join their side for this
    // alone.
    ReportSide& side = left.on_original ? report.original : report.translation;
    const KeptLine* batch = side.batch;
    std::uint64_t batch_from = side.batch_from, count = side.count;
    side.batch = left.count > 0 ? left.first : nullptr;
    side.batch_from = side.count;
    side.count += left.count;
    Placement placement = place_end(report, first, report.offset);
    // A text without a partner and no pair after it is only what one side
    // has left, which the count of those texts tells; two originals for one
    // translation make a wrong pair of their own. A shift names a pair.
    bool joined = placement.direction == Direction::translation_joined ||
                  placement.direction == Direction::original_split;
    // Where the pairs from the change on are clearly wrong as written, a
    // lesser lead names it: the pairs of a file whose last texts are not
    // translated yet are right as written.
    float most =
        placement.found && placement.pair < end ? most_written_from(report, placement.pair, end) : never;
    float lead_bar = settings.end_lead;
    if (most > never && placement.pairs_after >= 2)
      lead_bar = std::clamp(settings.end_pairs_base + settings.end_pairs_slope * most,
                            settings.end_pairs_lead, settings.end_lead);
    else if (most > never && placement.pairs_after == 1)
      lead_bar = std::clamp(settings.end_lead + settings.end_one_pair_slope * most,
                            settings.end_one_pair_lead, settings.end_lead);
    else if (most > never && most <= settings.end_written_most)
      lead_bar = settings.end_written_lead;
    // Two texts joined in one translation line, which its halves tell, on
    // a lesser lead: often no pair is left after them.
    float halves_lead;
    if (placement.found && placement.direction == Direction::translation_joined && placement.pair < end &&
        joined_by_halves(report, static_cast<std::int64_t>(placement.pair),
                         static_cast<std::int64_t>(placement.pair) + report.offset, halves_lead))
      lead_bar = std::min(lead_bar, settings.end_joined_lead);
    if (placement.found && (placement.pairs_after > 0 || joined) && placement.lead >= lead_bar &&
        placement.pair < end) {
      std::int64_t old_offset = report.offset;
      report.offset = placement.offset;
      report.offset_since = placement.pair;
      // A text passed over at one of the places that fit tells which.
      record_finding(report, placement.pair, old_offset, placement.offset, placement, placement.places_that_fit,
                     placement.places_that_fit);
    }
    side.batch = batch;
    side.batch_from = batch_from;
    side.count = count;
    if (placement.aligned) return;
  }
  // The pairs before the window matched already: the bar for matching at
  // the new offset is that of a shift found on the way.
  judge_window(report, first, end, 2, left.any ? settings.end_sure_left : settings.end_sure, settings.matched_lead);
}

}  // namespace linemend
