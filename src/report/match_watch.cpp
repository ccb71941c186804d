// The watch on pairs that stop matching: where it begins, gives way, and is
// weighed.
#include "report/match_watch.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "report/pair_report.h"

namespace linemend {

namespace {

// The far score of pair `k`, whose original is held, with the translation
// `shift` from the offset the findings have for it, clipped to watch_clip;
// as low as it goes where that translation is not held.
float far_at(PairReport& report, std::uint64_t k, std::int64_t shift = 0) {
  std::int64_t i = static_cast<std::int64_t>(k);
  const ReportText* original = signed_text(report.original, i);
  const ReportText* translation = signed_text(report.translation, i + offset_at(report, k) + shift);
  assert(original != nullptr);
  float clip = report.settings.watch_clip;
  if (translation == nullptr) return -clip;
  return std::clamp(score_by(report.mean_step, *original, *translation, OddsAgainst::far_off), -clip, clip);
}

// What a watch's pairs, `start` to before `end`, say by their far scores
// (means, each pair clipped).
struct Weighing {
  bool placed = false;   // a place with enough pairs either side
  std::uint64_t place = 0;  // the first pair that no longer matches
  float before = 0;      // the pairs before it, as written
  float written = 0;     // those from it on, as written...
  float near = 0;        // ...at the best offset near (align_band either way)...
  float chance = 0;      // ...and at watch_chance_offsets further back, on the average...
  float spread = 0;      // ...and their spread
  std::uint64_t labels = 0;  // of those, originals that look like names or a program's labels
};

// The mean far score of the pairs `from` to before `end`, at `shift` from
// the offset each has; the sum of the scores' squares added to `squares`.
float mean_far(PairReport& report, std::uint64_t from, std::uint64_t end, std::int64_t shift,
               float* squares = nullptr) {
  float sum = 0;
  for (std::uint64_t k = from; k < end; ++k) {
    float score = far_at(report, k, shift);
    sum += score;
    if (squares != nullptr) *squares += score * score;
  }
  return sum / static_cast<float>(end - from);
}

// Weighs pairs `start` to before `end`, whose originals and translations
// are all held: where the mean of the scores as written changes (the split
// that parts them most, about the mean of all, then of the two sides'),
// and how the pairs after it fit.
Weighing weigh_stretch(PairReport& report, std::uint64_t start, std::uint64_t end) {
  float as_written[watch_before + watch_after];
  std::size_t count = static_cast<std::size_t>(end - start);
  assert(count <= std::size(as_written));
  float total = 0;
  for (std::size_t k = 0; k < count; ++k) {
    as_written[k] = far_at(report, start + k);
    total += as_written[k];
  }
  float mean = total / static_cast<float>(count), before = 0;
  std::size_t split = 0;
  for (int round = 0; round < 2; ++round) {
    float run = 0, most = 0;
    for (std::size_t k = 0; k < count; ++k) {
      run += as_written[k] - mean;
      if (run > most) {
        most = run;
        split = k + 1;
      }
    }
    if (split == 0 || split == count) return Weighing{};
    before = 0;
    for (std::size_t k = 0; k < split; ++k) before += as_written[k];
    mean = (before / static_cast<float>(split) + (total - before) / static_cast<float>(count - split)) / 2;
  }
  Weighing weighing;
  weighing.place = start + split;
  weighing.placed = split >= watch_least_before && count - split >= watch_least_after;
  if (!weighing.placed) return weighing;
  weighing.before = before / static_cast<float>(split);
  for (std::uint64_t k = weighing.place; k < end; ++k)
    weighing.labels +=
        looks_like_a_name(report.settings, *held(report.original, static_cast<std::int64_t>(k)), 4, true);
  weighing.written = (total - before) / static_cast<float>(count - split);
  weighing.near = weighing.written;
  for (std::int64_t d = 1; d <= align_band; ++d)
    weighing.near = std::max({weighing.near, mean_far(report, weighing.place, end, d),
                              mean_far(report, weighing.place, end, -d)});
  // Chance: the mean of those scores, and the spread of a mean of as many
  // pairs as there are after the place (their standard error).
  float sum = 0, squares = 0;
  for (std::int64_t d = 0; d < static_cast<std::int64_t>(watch_chance_offsets); ++d)
    sum += mean_far(report, weighing.place, end, -watch_chance_from - d, &squares);
  float after = static_cast<float>(end - weighing.place), scores = after * static_cast<float>(watch_chance_offsets);
  weighing.chance = sum / static_cast<float>(watch_chance_offsets);
  float variance = (squares - scores * weighing.chance * weighing.chance) / (scores - 1);
  weighing.spread = std::sqrt(std::max(0.0f, variance) / after);
  return weighing;
}

// Ends the watch: no fall begins another before `rest_until`.
void end_watch(MatchWatch& watch, std::uint64_t rest_until) {
  watch.watching = false;
  watch.due = UINT64_MAX;
  watch.held_from = SIZE_MAX;
  watch.rest_until = rest_until;
}

// Records that the pairs stop matching at pair `place`: this finding takes
// the place of those the watch held that are about there or after it (a
// shift the watch began at was no slip), and nothing more is looked for.
void record_unmatched(PairReport& report, std::uint64_t place) {
  std::int64_t offset = offset_at(report, place);
  Finding finding;
  bool filled = fill_finding(report, finding, place, offset, offset);
  assert(filled);  // the pairs weighed are held
  if (!filled) return;
  finding.kind = FindingKind::shift;
  finding.direction = Direction::none;
  finding.unmatched = true;
  std::size_t kept = report.watch.held_from;
  while (kept < report.finding_count && report.findings[kept].pair + align_band < place) ++kept;
  for (std::size_t k = kept; k < report.finding_count; ++k)
    report.shifts_found -= report.findings[k].kind == FindingKind::shift;
  report.finding_count = std::min(report.finding_count, kept);
  keep_finding(report, finding);
  report.offset = offset;
  report.offset_since = place;
  report.stopped = true;
  report.watch.unmatched_from = place;
}

// Whether the watch on gives way to a later fall or shift: the quick scores
// since it began do not look low, and it holds no finding that came after
// the pair it watches.
bool gives_way(const PairReport& report, std::size_t held_from) {
  const MatchWatch& watch = report.watch;
  return !watch.watching ||
         (quick_samples_since(report) >= watch_least_quick && !watch_looks_low(report) && watch.held_from >= held_from);
}

// Begins a watch at pair `from`, holding the findings from `held_from` on.
void begin_watch(PairReport& report, std::uint64_t from, std::size_t held_from) {
  MatchWatch& watch = report.watch;
  watch.watching = true;
  watch.from = from;
  watch.held_from = held_from;
  watch.due = from + watch_after;
  watch.scores_before = report.quick.scores_done + report.quick.block_scores;
  watch.samples_before = report.quick.samples_done + static_cast<std::uint64_t>(report.quick.block_samples);
  watch.usual = std::max(report.quick.usual, report.quick.usual_before);
}

}  // namespace

void watch_fall(PairReport& report, std::uint64_t from) {
  if (gives_way(report, report.finding_count) && from >= report.watch.rest_until && from >= watch_least_before)
    begin_watch(report, from, report.finding_count);
}

void watch_shift(PairReport& report, std::uint64_t since) {
  MatchWatch& watch = report.watch;
  // The shift just kept, unless it was only counted, waits for the verdict.
  std::size_t held_from = report.finding_count > 0 && report.findings[report.finding_count - 1].pair == since
                              ? report.finding_count - 1
                              : report.finding_count;
  std::uint64_t from = std::min(since, report.whole.fall_from);
  if (gives_way(report, held_from)) {
    if (from >= watch_least_before) begin_watch(report, from, held_from);
  } else {
    watch.from = std::min(from, watch.from);
    watch.due = watch.from + watch_after;
  }
}

std::size_t settled_findings(const PairReport& report) {
  return report.watch.watching ? std::min(report.finding_count, report.watch.held_from) : report.finding_count;
}

std::uint64_t quick_samples_since(const PairReport& report) {
  return report.quick.samples_done + static_cast<std::uint64_t>(report.quick.block_samples) -
         report.watch.samples_before;
}

bool watch_looks_low(const PairReport& report) {
  const MatchWatch& watch = report.watch;
  std::int64_t sum = report.quick.scores_done + report.quick.block_scores - watch.scores_before;
  std::int64_t bar = watch.usual - in_score_units(report.settings.watch_quick_drop);
  return sum < bar * static_cast<std::int64_t>(quick_samples_since(report));
}

void prune_watch(PairReport& report) {
  MatchWatch& watch = report.watch;
  if (watch.watching && quick_samples_since(report) >= watch_least_quick && !watch_looks_low(report))
    end_watch(watch, report.quick.next);
}

void judge_watch(PairReport& report, bool last) {
  MatchWatch& watch = report.watch;
  std::uint64_t end = watch.from + watch_after;
  if (!watch.watching || (report.quick.next < end && !last && !report.stopped)) return;
  // The quick scores since the fall must have stayed low. Where they did
  // not, or where the pairs after the fall match as written (below), a
  // later fall among those pairs (where they stop matching) may be watched.
  if (report.stopped || quick_samples_since(report) == 0 || !watch_looks_low(report))
    return end_watch(watch, watch.from + 1);
  end = std::min(end, report.quick.next);
  // From watch_before pairs before the fall, as far as the texts are held
  // (the furthest translation a pair is weighed against too).
  std::uint64_t start = watch.from > watch_before ? watch.from - watch_before : 0;
  auto weighable = [&](std::uint64_t k) {
    std::int64_t i = static_cast<std::int64_t>(k);
    return held(report.original, i) != nullptr &&
           held(report.translation, i + offset_at(report, k) - watch_chance_from -
                                     static_cast<std::int64_t>(watch_chance_offsets)) != nullptr &&
           held(report.translation, i + offset_at(report, k) + align_band) != nullptr;
  };
  while (start < watch.from && !weighable(start)) ++start;
  for (std::uint64_t k = start; k < end; ++k)
    if (!weighable(k)) end = k;
  if (start >= watch.from || end < watch.from + watch_least_after) return end_watch(watch, watch.from + watch_after);
  // Weighing is dear: at most one watch in watch_spacing pairs, on the
  // average, is weighed.
  if (watch.allowance < 0) return end_watch(watch, watch.from + watch_after);
  watch.allowance -= static_cast<std::int64_t>(watch_spacing);
  // Every watch_first_stride-th pair after the fall, as written, first:
  // most watches end there.
  float first = 0;
  std::uint64_t firsts = 0;
  for (std::uint64_t k = watch.from; k < end; k += watch_first_stride, ++firsts) first += far_at(report, k);
  if (first > report.settings.watch_first_bar * static_cast<float>(firsts))
    return end_watch(watch, watch.from + 1);
  Weighing weighing = weigh_stretch(report, start, end);
  if (!weighing.placed) {
    // A place too near the end of the pairs weighed is weighed again, with
    // the pairs after it, once they have come, unless the findings held
    // would wait longer than most_decision_delay.
    std::uint64_t held_since =
        watch.held_from < report.finding_count ? report.findings[watch.held_from].pair : weighing.place;
    if (!last && weighing.place > watch.from && weighing.place + watch_least_after > end &&
        weighing.place + watch_after <= held_since + most_decision_delay) {
      watch.from = weighing.place;
      watch.due = watch.from + watch_after;
      return;
    }
    return end_watch(watch, watch.from + watch_after);
  }
  const ReportSettings& settings = report.settings;
  bool labels = 2 * weighing.labels >= end - weighing.place;
  float spread = std::max(weighing.spread, settings.watch_least_spread);
  float matched = labels ? settings.watch_labels_matched : settings.watch_matched;
  float written_spreads = labels ? settings.watch_labels_written_spreads : settings.watch_written_spreads;
  if (weighing.before >= weighing.chance + matched && weighing.written <= settings.watch_unmatched &&
      weighing.written <= weighing.chance + written_spreads * spread &&
      weighing.near <= weighing.chance + settings.watch_near_spreads * spread)
    record_unmatched(report, weighing.place);
  end_watch(watch, watch.from + watch_after);
}

}  // namespace linemend
