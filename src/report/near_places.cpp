// The places near the aligner's: by the whole judging's scores, and by a
// text written twice in a row.
#include "report/near_places.h"

#include <algorithm>

#include "report/pair_report.h"

namespace linemend {

namespace {

// A pair's scores as written and at another offset.
struct PairScores {
  float as_written = 0, other = 0;
};

// The scores of pair `k` as written and at offset number `which`, each
// drawn `zone` nearer to their mean (no nearer than it): a pair that leans
// less than that either way then tells nothing of where a shift begins.
PairScores zoned_scores(const PairReport& report, int which, std::uint64_t k, float zone) {
  const JudgedPair& judged = report.whole.history[k & window_mask];
  if (zone == 0) return {judged.as_written, judged.other[which]};
  float mean = (judged.as_written + judged.other[which]) / 2,
        lean = (judged.as_written - judged.other[which]) / 2;
  lean = lean > zone ? lean - zone : lean < -zone ? lean + zone : 0;
  return {mean + lean, mean - lean};
}

// How well a shift to offset number `which` at pair `r` fits the scores of
// pairs `low` to `last` (drawn `zone` together): those before it as written,
// the rest at the new offset, and between them a pair or two matching on
// neither, or a text joined with the next in one file (or split in two in
// the other), scored as it is against the two texts it stands for. A
// translation lost (offset -1) is then one joined to the next in pair r; one
// gained (+1) is the second half of a text split in the pair before r.
float place_fit(PairReport& report, int which, std::uint64_t low, std::uint64_t r, std::uint64_t last,
                float zone = 0) {
  float before = 0, best = -1e30f;
  for (std::uint64_t k = low; k < r; ++k) before += zoned_scores(report, which, k, zone).as_written;
  for (std::uint64_t unmatched = 0; unmatched <= 2 && r + unmatched <= last + 1; ++unmatched) {
    float fit = before + static_cast<float>(unmatched) * report.settings.unmatched;
    for (std::uint64_t k = r + unmatched; k <= last; ++k) fit += zoned_scores(report, which, k, zone).other;
    best = std::max(best, fit);
  }
  std::uint64_t joined = which == 0 ? r : r - 1;  // the pair of the joined text
  if ((which == 1 && r == 0) || joined < low || joined + 1 > last) return best;
  std::int64_t i = static_cast<std::int64_t>(joined);
  float fit = joined_score(report, i, i + report.offset, which == 1);
  for (std::uint64_t k = low; k < joined; ++k) fit += zoned_scores(report, which, k, zone).as_written;
  for (std::uint64_t k = joined + 2 - static_cast<std::uint64_t>(which); k <= last; ++k)
    fit += zoned_scores(report, which, k, zone).other;
  return std::max(best, fit);
}

// Whether pair `at` from `old_offset` holds a copy of the text before it on
// the side that gained a text with a shift of `step` (the translation for
// +1), its partner no copy: two texts alike translated alike are none.
bool copy_at(PairReport& report, std::int64_t old_offset, std::int64_t step, std::int64_t at) {
  bool translation = step > 0;
  ReportSide& side = translation ? report.translation : report.original;
  ReportSide& other_side = translation ? report.original : report.translation;
  std::int64_t here = translation ? old_offset : 0, there = translation ? 0 : old_offset;
  return same_text(side, at + here - 1, at + here) && !same_text(other_side, at + there - 1, at + there);
}

}  // namespace

std::uint64_t places_that_fit(PairReport& report, int which, std::uint64_t low, std::uint64_t since,
                              std::uint64_t last, float zone, float margin) {
  float fits[2 * passed_over_reach + 1];
  float best = -1e30f;
  std::uint64_t first = since > passed_over_reach ? since - passed_over_reach : 0;
  for (std::uint64_t k = 0; k <= 2 * passed_over_reach; ++k) {
    std::uint64_t r = first + k;
    fits[k] = r < low || r > last ? -1e30f : place_fit(report, which, low, r, last, zone);
    best = std::max(best, fits[k]);
  }
  std::uint64_t places = 0;
  for (std::uint64_t k = 0; k <= 2 * passed_over_reach; ++k)
    if (fits[k] >= best - margin) places |= std::uint64_t{1} << (k + passed_over_reach - (since - first));
  return places;
}

std::uint64_t doubled_place(PairReport& report, std::int64_t old_offset, std::int64_t step,
                            std::uint64_t since, std::uint64_t low, std::uint64_t high) {
  std::uint64_t found = since, distance = UINT64_MAX;
  std::uint64_t from = std::max({low, since > 6 ? since - 6 : 0, std::uint64_t{1}});
  for (std::uint64_t p = from; p <= std::min(high, since + 6); ++p) {
    std::int64_t at = static_cast<std::int64_t>(p);
    std::uint64_t away = p > since ? p - since : since - p;
    if (away >= distance || !copy_at(report, old_offset, step, at)) continue;
    float as_written = whole_score(report, at, at + old_offset);
    if (as_written < 0 && whole_score(report, at, at + old_offset + step) > as_written + 2.0f) {
      found = p;
      distance = away;
    }
  }
  return found;
}

std::uint64_t doubled_before(PairReport& report, std::int64_t old_offset, std::int64_t step,
                             std::uint64_t since, std::uint64_t low) {
  const float clip = report.settings.whole_clip;
  float lean = 0;
  for (std::uint64_t p = since;
       p-- > std::max({low, since > doubled_reach ? since - doubled_reach : 0, std::uint64_t{1}});) {
    std::int64_t at = static_cast<std::int64_t>(p);
    float as_written = whole_score(report, at, at + old_offset);
    float moved = whole_score(report, at, at + old_offset + step);
    lean += std::clamp(moved - as_written, -clip, clip);
    if (lean < -doubled_dip) break;
    if (lean >= doubled_lean && moved > as_written && copy_at(report, old_offset, step, at)) return p;
  }
  return since;
}

}  // namespace linemend
