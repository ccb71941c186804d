// The whole judging of a stretch, from the fall that calls it to a shift
// found or the stretch let go.
#include "report/whole_judging.h"

#include <algorithm>
#include <cmath>

#include "report/near_places.h"
#include "report/pair_report.h"

namespace linemend {

namespace {

// How much better, on the average, the pairs before `start`, as far back as
// the whole judging went (at most 32), matched as written than at any other
// offset.
float lead_before(const PairReport& report, std::uint64_t start) {
  std::uint64_t from = std::max(report.whole.from, start > 32 ? start - 32 : 0);
  float lead = 0;
  for (std::uint64_t k = from; k < start; ++k) {
    const JudgedPair& judged = report.whole.history[k & window_mask];
    lead += judged.as_written - *std::max_element(std::begin(judged.other), std::end(judged.other));
  }
  return start > from ? lead / static_cast<float>(start - from) : 0;
}

// Whether those pairs matched clearly enough: only pairs that matched can
// stop matching. Unrelated texts never did.
bool matched_before(const PairReport& report, std::uint64_t start) {
  std::uint64_t from = std::max(report.whole.from, start > 32 ? start - 32 : 0);
  if (start < from + 4) return start == report.offset_since;  // too few to tell, but after a shift
  return lead_before(report, start) >= report.settings.matched_lead;
}

// The whole judging has seen pairs that never matched, where a change was
// looked for: texts that have nothing to do with each other. It stops, and
// no fall calls it again for a while, twice as long each time.
void rest_whole_judging(PairReport& report, std::uint64_t i) {
  watch_fall(report, report.whole.fall_from);
  report.whole.active = false;
  report.quick.drop_sum = 0;
  report.quick.quiet_until = i + report.quick.quiet;
  report.quick.quiet = std::min<std::uint64_t>(2 * report.quick.quiet, 1 << 16);
}

// Scores pair `i` by the whole signatures into the history, unless a stretch
// before scored it already at this offset; false when it has no partner to
// weigh (the last pairs of a shifted run).
bool score_whole(PairReport& report, std::uint64_t i) {
  std::int64_t j = static_cast<std::int64_t>(i) + report.offset;
  if (held(report.translation, j) == nullptr) return false;
  if (i >= report.whole.scored_from && i < report.whole.scored_until) return true;
  JudgedPair& judged = report.whole.history[i & window_mask];
  judged.as_written = whole_score(report, static_cast<std::int64_t>(i), j);
  for (int which = 0; which < 2; ++which)
    judged.other[which] = whole_score(report, static_cast<std::int64_t>(i), j + whole_offsets[which]);
  ++report.whole.judged;
  report.whole.budget -= static_cast<std::int64_t>(report.settings.whole_share) *
                         pair_units(held(report.original, static_cast<std::int64_t>(i))->size,
                                    held(report.translation, j)->size);
  if (i != report.whole.scored_until) report.whole.scored_from = i;
  report.whole.scored_until = i + 1;
  report.whole.scored_from = std::max(report.whole.scored_from, i + 1 > report_window ? i + 1 - report_window : 0);
  return true;
}

// The evidence a judged pair gives for offset number `which` over staying
// put, clipped.
float whole_gain(const ReportSettings& settings, const JudgedPair& judged, int which) {
  return std::clamp(judged.other[which] - judged.as_written - settings.whole_margin, -settings.whole_clip,
                    settings.whole_clip);
}

// Pair `i`, just scored, and the pair before it, scored at the same offset:
// the evidence of that one for +1 and of this one for -1, which two texts
// swapped give, into the stretch's cross_peak.
void weigh_crossed(PairReport& report, std::uint64_t i) {
  if (i <= report.whole.from || report.whole.scored_from >= i) return;
  float crossed = whole_gain(report.settings, report.whole.history[(i - 1) & window_mask], 1) +
                  whole_gain(report.settings, report.whole.history[i & window_mask], 0);
  report.whole.cross_peak = std::max(report.whole.cross_peak, crossed);
}

// The neighbouring offset a sure shift at pair `i` goes to: `sure`, unless
// the other has evidence too and matches better, pair by pair, from just
// after where the evidence for either began; -1 while the two are too close
// to tell, for up to rival_pairs pairs while more pairs come. Texts that
// take turns (a title, then its description) fit both neighbours of the
// right offset alike, and one pair counts at most whole_clip for either.
int stronger_neighbour(PairReport& report, int sure, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  int rival = 1 - sure;
  if (report.whole.sum[rival] <= settings.sure / 2) return sure;
  // From the pair after the one where the evidence for either began: that
  // one is most often the slip's own (a text lost or joined there), which
  // matches on neither offset, and may pair a title with a title on one.
  std::uint64_t from = std::max(report.whole.from, std::min(report.whole.start[0], report.whole.start[1]) + 1);
  float lead = 0;
  for (std::uint64_t k = from; k <= i; ++k) {
    const JudgedPair& judged = report.whole.history[k & window_mask];
    lead += std::clamp(judged.other[rival] - judged.other[sure], -settings.whole_clip, settings.whole_clip);
  }
  std::int64_t furthest = static_cast<std::int64_t>(i) + report.offset + 2;  // the next pair's, one ahead
  bool more = i + 1 < report.original.count && furthest < static_cast<std::int64_t>(report.translation.count);
  if (more && std::fabs(lead) < settings.whole_clip && i < from + rival_pairs) return -1;
  return lead > 0 && matched_before(report, report.whole.start[rival]) ? rival : sure;
}

// A shift sure from the first pairs of the stretch, before which too few
// pairs were judged to tell whether they matched: the stretch begins again
// further back, unless it may not. True when it does.
bool reach_back(PairReport& report, std::uint64_t start) {
  std::uint64_t earliest = std::max(report.original.bytes_from + 1, report.offset_since);
  if (start >= report.whole.from + 4 || report.whole.from <= earliest || report.whole.reached_back >= most_reach_back)
    return false;
  ++report.whole.reached_back;
  std::uint64_t back = report.settings.back;
  start_whole_judging(report, report.whole.from > back ? report.whole.from - back : 0);
  return true;
}

// A stretch, up to pair `i`, whose evidence for another offset rose and
// fell again without making a shift sure: a text moved a few places, or two
// swapped, and the pairs right again after it, when the aligner finds that
// they fit so by return_lead better than as written.
void find_return(PairReport& report, std::uint64_t i) {
  // A fall that calls the judging again ends its stretch at the same pair;
  // and only pairs that clearly matched before can be right again (texts
  // that have nothing to do with each other rise and fall all along).
  if (i <= report.whole.returned_until ||
      lead_before(report, report.whole.peak_start) < report.settings.matched_lead + clear_lead)
    return;
  report.whole.returned_until = i;
  // The alignment weighs each pair again at five offsets: it counts in the
  // whole judging's budget as the pairs it aligns.
  report.whole.budget -= static_cast<std::int64_t>(report.settings.whole_share * (i + 1 - report.whole.from));
  Placement placement = place_return(report, report.whole.from, i);
  // On crossed evidence alone, the way back must lead by more.
  float lead = report.whole.peak >= report.settings.return_peak
                   ? report.settings.return_lead
                   : std::max(report.settings.return_lead, report.settings.crossed_lead);
  if (!placement.found || placement.lead < lead || placement.back_pair <= placement.pair) return;
  std::int64_t old_offset = report.offset;
  record_finding(report, placement.pair, old_offset, placement.offset, placement);
  record_finding(report, placement.back_pair, placement.offset, old_offset);
}

// Judges pair `i` by the whole signatures; true when a shift was found.
bool judge_whole(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  if (!score_whole(report, i)) return false;
  weigh_crossed(report, i);
  const JudgedPair& judged = report.whole.history[i & window_mask];
  bool evidence = false;  // evidence worth judging on for
  int sure = -1;
  for (int which = 0; which < 2; ++which) {
    float gain = whole_gain(settings, judged, which);
    if (report.whole.sum[which] == 0 && gain > 0) report.whole.start[which] = i;
    report.whole.sum[which] = std::max(0.0f, report.whole.sum[which] + gain);
    if (report.whole.sum[which] > report.whole.peak) {
      report.whole.peak = report.whole.sum[which];
      report.whole.peak_start = report.whole.start[which];
    }
    evidence = evidence || report.whole.sum[which] > settings.sure / 4;
    if (report.whole.sum[which] > settings.sure &&
        (sure < 0 || report.whole.sum[which] > report.whole.sum[sure])) {
      if (matched_before(report, report.whole.start[which])) {
        sure = which;
      } else {
        if (!reach_back(report, report.whole.start[which])) rest_whole_judging(report, i);
        return false;
      }
    }
  }
  bool undecided = false;
  if (sure >= 0) {
    sure = stronger_neighbour(report, sure, i);
    undecided = sure < 0;
  }
  if (sure >= 0) {
    std::uint64_t start = report.whole.start[sure];
    std::uint64_t low = std::max(report.whole.from, start > start_reach + 2 ? start - start_reach - 2 : 0);
    std::uint64_t first =
        std::max({low, start > start_reach ? start - start_reach : 0, next_shift_from(report)});
    Placement placement = place_shift(report, low, first, std::max(first, std::min(i, start + 4)), i,
                                      report.offset, report.offset + whole_offsets[sure]);
    // The aligner names the pair; where it cannot (a text not held), the
    // pair where the evidence began, or a text written twice near it.
    std::uint64_t since = placement.found ? placement.pair
                                          : doubled_place(report, report.offset, whole_offsets[sure], start,
                                                          report.whole.from, i);
    since = std::max(since, first);
    // Or a text written twice further back, across pairs that fit both
    // offsets alike: a sure place, the aligner's candidates elsewhere.
    std::uint64_t doubled =
        doubled_before(report, report.offset, whole_offsets[sure], since, next_shift_from(report));
    bool sure_place = doubled < since;
    if (sure_place) {
      since = doubled;
      placement = Placement{};
    }
    if (report.top.open) {
      // A shift found on the way began at the top when the pairs before
      // it, from the top, lean to its offset too.
      int d = start_widest(settings) + whole_offsets[sure];
      report.top.open = false;
      float before = 0;
      if (top_sum_before(report, d, since, before) && before > settings.top_before &&
          before >= settings.top_before_rate * static_cast<float>(since) && report.top.sum_low[d] >= -settings.top_dip) {
        take_top_shift(report, d);
        return true;
      }
    }
    std::int64_t old_offset = report.offset;
    report.offset += whole_offsets[sure];
    report.offset_since = since;
    record_finding(report, report.offset_since, old_offset, report.offset, placement,
                   sure_place ? own_place_only
                              : places_that_fit(report, sure, report.whole.from, since, i, 0, place_margin),
                   sure_place ? own_place_only
                              : places_that_fit(report, sure, report.whole.from, since, i, loose_place_zone,
                                                loose_place_margin));
    watch_shift(report, since);
    report.whole.scored_from = report.whole.scored_until = 0;  // the scores were at the old offset
    report.whole.active = false;
    report.quick.drop_sum = 0;
    report.quick.next = i + 1;  // the pairs after it are judged again at the new offset
    if (report.offset > most_offset || report.offset < -most_offset) report.stopped = true;
    return true;
  }
  report.whole.idle_pairs =
      evidence || i < report.whole.fall_from ? 0 : report.whole.idle_pairs + 1;
  // A stretch that neither comes to a shift nor dies down in a window's
  // length ends too: the quick judging may call it again.
  if (!undecided && (report.whole.idle_pairs > settings.idle || i - report.whole.from >= report_window / 2)) {
    report.whole.active = false;
    watch_fall(report, report.whole.fall_from);
    if ((report.whole.peak >= settings.return_peak || report.whole.cross_peak >= settings.cross_bar) &&
        !report.top.open)
      find_return(report, i);
  }
  return false;
}

// Weighs pair `i` of the first pairs of a fall; at the last of them, either
// the whole judging goes back to judge the stretch or the fall is let go.
void check_fall(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  bool scored = score_whole(report, i);
  if (scored) {
    const JudgedPair& judged = report.whole.history[i & window_mask];
    for (int which = 0; which < 2; ++which)
      report.whole.check_sum[which] += whole_gain(settings, judged, which);
    weigh_crossed(report, i);
  }
  if (scored && i + 1 < report.whole.check_end) return;
  report.whole.checking = false;
  if (*std::max_element(std::begin(report.whole.check_sum), std::end(report.whole.check_sum)) >=
          settings.check_bar ||
      report.whole.cross_peak >= settings.cross_bar) {
    std::uint64_t from = report.quick.drop_start > settings.back ? report.quick.drop_start - settings.back : 0;
    start_whole_judging(report, from);
  } else {
    report.whole.active = false;
    let_fall_go(report, i);
  }
}

}  // namespace

std::int64_t budget_saved(const ReportSettings& settings) {
  return static_cast<std::int64_t>(settings.whole_share * settings.whole_saved);
}

void add_to_budget(PairReport& report, std::int64_t units) {
  report.whole.budget = std::min(report.whole.budget + units, budget_saved(report.settings));
}

void start_whole_judging(PairReport& report, std::uint64_t from) {
  // No earlier than the texts held (and their neighbours), nor than the
  // current offset holds.
  from = std::max({from, report.original.bytes_from + 1, report.offset_since});
  report.whole.active = true;
  report.whole.next = report.whole.from = from;
  std::fill(std::begin(report.whole.sum), std::end(report.whole.sum), 0.0f);
  report.whole.peak = report.whole.cross_peak = 0;
  report.whole.idle_pairs = 0;
}

void call_whole_judging(PairReport& report, std::uint64_t i) {
  // The whole judging may have had its share of the pairs lately (a stretch
  // it judges may take the budget below nothing: the pairs after make it
  // good). Then only a fall that goes on and on, as a shift's does, may
  // borrow as much again; the rest wait, their evidence still summed from
  // where they began, and most die down.
  const ReportSettings& settings = report.settings;
  bool strong = report.quick.drop_sum > report.quick.limits.strong_trigger;
  if (report.whole.budget <= (strong ? -budget_saved(settings) : 0)) {
    ++report.whole.falls_over_budget;
    return;
  }
  if (!fall_leans_away(report)) {
    ++report.quick.falls_let_go;
    let_fall_go(report, i);
    report.quick.fall_checked_until = report.quick.drop_start + settings.quick_check;
    return;
  }
  start_whole_judging(report, report.quick.drop_start);
  report.whole.reached_back = 0;
  report.whole.checking = true;
  report.whole.fall_from = report.whole.from;
  report.whole.check_end = report.whole.from + report.settings.check;
  std::fill(std::begin(report.whole.check_sum), std::end(report.whole.check_sum), 0.0f);
}

void let_fall_go(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  watch_fall(report, report.quick.drop_start);
  report.quick.drop_sum = 0;
  std::uint64_t spacing = settings.false_fall_spacing;
  std::uint64_t since = i - std::min(i, report.quick.last_false_fall);
  // Once they have died down, a rest to come is short again.
  if (report.quick.false_falls <= since) report.quick.false_fall_quiet = settings.quiet;
  report.quick.false_falls = (report.quick.false_falls > since ? report.quick.false_falls - since : 0) + spacing;
  report.quick.last_false_fall = i;
  std::uint64_t bar = spacing * settings.false_falls_rest;
  if (report.quick.false_falls > bar) {
    // A rest of its own, twice as long each time, up to a bound: such
    // falls may come in one part of a file only. They count on from where
    // it ends, halved, so that more soon after rest again.
    report.whole.active = false;
    report.quick.quiet_until = std::max(report.quick.quiet_until, i + report.quick.false_fall_quiet);
    report.quick.false_fall_quiet = std::min<std::uint64_t>(2 * report.quick.false_fall_quiet, false_fall_quiet_most);
    report.quick.false_falls = bar / 2;
    report.quick.last_false_fall = report.quick.quiet_until;
  }
}

void judge_whole_pairs(PairReport& report, bool last) {
  while (report.whole.active && !report.stopped && report.whole.next < report.original.count) {
    std::int64_t ahead = static_cast<std::int64_t>(report.whole.next) + report.offset + 2;
    if (!last && (ahead >= static_cast<std::int64_t>(report.translation.count) ||
                  report.whole.next + 1 >= report.original.count))
      return;
    std::uint64_t i = report.whole.next++;
    if (report.whole.checking) {
      check_fall(report, i);
      continue;
    }
    if (judge_whole(report, i)) continue;
    // The pairs judged again before the fall must have matched, or there
    // is nothing to look for (unless the stretch began again further back).
    if (report.whole.next == i + 1 &&
        i + 1 == std::min(report.whole.from + pairs_before_checked, report.quick.drop_start) &&
        i + 1 >= report.whole.from + 4) {
      float lead = lead_before(report, i + 1);
      if (lead < report.settings.matched_lead) {
        rest_whole_judging(report, i);
      } else if (lead >= report.settings.matched_lead + clear_lead) {
        // Pairs that clearly match: any rest to come is shorter again.
        report.quick.quiet = std::max(report.settings.quiet, report.quick.quiet / 2);
      }
    }
  }
}

}  // namespace linemend
