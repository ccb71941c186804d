// The samples that tell files that do not belong together.
#include "report/belongs_together.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "report/edge_judging.h"
#include "report/pair_report.h"

namespace linemend {

namespace {

// The score of an original sampled with translation `translation`, by the
// odds against far-off pairs of one file. Not clipped: a change over the
// whole translation (all capitals) may lower every score a long way, and a
// contrast of two scores clipped there would be lost.
float far_score(const PairReport& report, const SampledText& original, const ReportText& translation) {
  return score_by(report.mean_step, original, translation, OddsAgainst::far_off);
}

// Contrasts counted: how many, their sum and the sum of their squares.
struct Tally {
  float count = 0, sum = 0, squares = 0;
};

void tally(Tally& tally, float contrast) {
  ++tally.count;
  tally.sum += contrast;
  tally.squares += contrast * contrast;
}

// Whether the contrasts' mean, and `spreads` times its standard error, are
// below `bar`.
bool looks_low(const Tally& tally, float spreads, float bar) {
  float mean = tally.count > 0 ? tally.sum / tally.count : 0;
  float variance = tally.count > 1 ? (tally.squares - tally.count * mean * mean) / (tally.count - 1) : 0;
  float error = tally.count > 0 ? std::sqrt(std::max(variance, 0.0f) / tally.count) : 0;
  return mean + spreads * error < bar;
}

}  // namespace

bool looks_like_a_name(const ReportSettings& settings, const ReportText& text, int words, bool labels) {
  std::uint32_t size = text.size;
  if (labels && size >= 3 && std::string_view(text.data + size - 3, 3) == "...") size -= 3;
  if (labels && size >= 1 && text.data[size - 1] == ':') size -= 1;
  if (size == 0 || size > settings.name_bytes) return false;
  int spaces = 0;
  for (std::uint32_t k = 0; k < size; ++k) {
    unsigned char c = static_cast<unsigned char>(text.data[k]);
    if (c == ' ') {
      ++spaces;
    } else if (c < 0x80 && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && c != '\'' && c != '-' &&
               !(labels && (c == '_' || c == '&'))) {
      return false;
    }
  }
  return spaces < words;
}

void take_samples(PairReport& report) {
  int widest = start_widest(report.settings);
  while (report.samples.next < std::min(report.original.count, sample_limit) &&
         static_cast<std::int64_t>(report.samples.next) + report.offset + widest + 1 <
             static_cast<std::int64_t>(report.translation.count)) {
    std::int64_t i = static_cast<std::int64_t>(report.samples.next);
    std::int64_t from = std::max<std::int64_t>(i + report.offset - widest, 0), to = i + report.offset + widest;
    const ReportText* sampled_original = held(report.original, i);
    const ReportText* as_written = held(report.translation, i + report.offset);
    // Among the dense samples, a pair of long texts counts as it does in the
    // whole judging's budget (one, and one more for each bytes_per_unit), so
    // that long texts are not all signed.
    std::int64_t units = sampled_original != nullptr && as_written != nullptr
                             ? pair_units(sampled_original->size, as_written->size)
                             : 1;
    report.samples.next += report.samples.next < dense_samples ? static_cast<std::uint64_t>(units) : sample_stride;
    bool whole = sampled_original != nullptr;
    for (std::int64_t j = from; j <= to && whole; ++j) whole = held(report.translation, j) != nullptr;
    if (!whole) continue;
    // The contrast: this original against the translations near it, less an
    // earlier sample's original against the same translations.
    const ReportText& text = *signed_text(report.original, i);
    SampledText sampled{text.quick, text.whole, text.next_likeness, text.previous_likeness};
    SampledText& earlier = report.samples.sampled[report.samples.taken++ % stretch_samples];
    if (report.samples.taken > stretch_samples && report.samples.contrasts < most_contrasts) {
      SampleContrast& weighed = report.samples.weighed[report.samples.contrasts++];
      weighed.pair = static_cast<std::uint64_t>(i);
      weighed.offset = report.offset;
      weighed.name_like = looks_like_a_name(report.settings, text);
      float best = no_contrast, earlier_best = no_contrast;
      for (std::int64_t d = -most_start_offsets; d <= most_start_offsets; ++d) {
        std::int64_t j = i + report.offset + d;
        float& contrast = weighed.contrast[d + most_start_offsets];
        contrast = no_contrast;
        if (j < from || j > to) continue;
        const ReportText& translation = *signed_text(report.translation, j);
        float score = far_score(report, sampled, translation);
        float earlier_score = far_score(report, earlier, translation);
        contrast = score - earlier_score;
        best = std::max(best, score);
        earlier_best = std::max(earlier_best, earlier_score);
      }
      weighed.best_contrast = best - earlier_best;
    }
    earlier = sampled;
    // A stretch that matched, from every second pair of the dense ones.
    if (i < static_cast<std::int64_t>(dense_samples) && i % 2 != 0) continue;
    float best = -1e30f, second = -1e30f;
    std::int64_t best_offset = 0;
    for (std::int64_t j = from; j <= to; ++j) {
      float score = whole_score(report, i, j);
      second = std::max(second, std::min(best, score));
      if (score > best) best_offset = j - i;
      best = std::max(best, score);
    }
    std::int64_t at = best > 0 && best > second + 1 ? best_offset : not_matched;
    report.samples.matched_at[report.samples.stretch_taken++ % stretch_samples] = at;
    if (at != not_matched &&
        static_cast<std::uint64_t>(std::count(std::begin(report.samples.matched_at), std::end(report.samples.matched_at), at)) >=
            report.settings.matched_stretch)
      report.samples.stretch_matched = true;
  }
}

bool looks_unrelated(const PairReport& report) {
  const ReportSettings& settings = report.settings;
  // Each sample's contrast with the translation the findings pair it with,
  // where that is one it was weighed against; and its best contrast near.
  // Those before the place where the pairs stop matching are also counted
  // apart.
  Tally paired, near, before;
  float names = 0;
  for (std::uint64_t k = 0; k < report.samples.contrasts; ++k) {
    const SampleContrast& weighed = report.samples.weighed[k];
    std::int64_t d = offset_at(report, weighed.pair) - weighed.offset;
    if (d < -most_start_offsets || d > most_start_offsets) continue;
    float contrast = weighed.contrast[d + most_start_offsets];
    if (contrast == no_contrast) continue;
    contrast = std::clamp(contrast, -settings.contrast_clip, settings.contrast_clip);
    tally(paired, contrast);
    if (weighed.pair < report.watch.unmatched_from) tally(before, contrast);
    tally(near, std::clamp(weighed.best_contrast, -settings.contrast_clip, settings.contrast_clip));
    names += weighed.name_like;
  }
  // Files whose pairs match clearly before they stop matching belong
  // together there.
  if (report.watch.unmatched_from != UINT64_MAX && before.count >= static_cast<float>(settings.least_samples) &&
      !looks_low(before, -settings.matched_before_spreads, settings.unrelated_below))
    return false;
  // The more of the originals look like names, the less right pairs stand
  // out: the bar falls with their share (by the square root of the share
  // left), and past most_names nothing is said.
  names = paired.count > 0 ? names / paired.count : 0;
  float lessened = std::sqrt(1 - names);
  return paired.count >= static_cast<float>(settings.least_samples) && names < settings.most_names &&
         looks_low(paired, settings.contrast_spread, settings.unrelated_below * lessened) &&
         looks_low(near, settings.contrast_spread, settings.near_unrelated_below * lessened) &&
         !report.samples.stretch_matched;
}

}  // namespace linemend
