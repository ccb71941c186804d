// The samples that tell files that do not belong together.
#include "report/belongs_together.h"

#include <algorithm>
#include <cmath>

#include "report/edge_judging.h"
#include "report/pair_report.h"

namespace linemend {

namespace {

// Whether a text looks like a short name: one to three words of letters (any
// byte above ASCII counts as one), with at most ' and - between, and few bytes.
bool looks_like_a_name(const ReportSettings& settings, const ReportText& text) {
  if (text.size == 0 || text.size > settings.name_bytes) return false;
  int spaces = 0;
  for (std::uint32_t k = 0; k < text.size; ++k) {
    unsigned char c = static_cast<unsigned char>(text.data[k]);
    if (c == ' ') {
      ++spaces;
    } else if (c < 0x80 && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && c != '\'' && c != '-') {
      return false;
    }
  }
  return spaces <= 2;
}

// The score of an original sampled with translation `translation`, by the
// odds against far-off pairs of one file. Not clipped: a change over the
// whole translation (all capitals) may lower every score a long way, and a
// contrast of two scores clipped there would be lost.
float far_score(const PairReport& report, const SampledText& original, const ReportText& translation) {
  return score_by(report.mean_step, original, translation, OddsAgainst::far_off);
}

// The best far score of `original` with the translations `from` to `to`,
// all signed.
float best_far_score(PairReport& report, const SampledText& original, std::int64_t from, std::int64_t to) {
  float best = -1e30f;
  for (std::int64_t j = from; j <= to; ++j)
    best = std::max(best, far_score(report, original, *signed_text(report.translation, j)));
  return best;
}

}  // namespace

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
    if (report.samples.taken > stretch_samples) {
      float contrast = best_far_score(report, sampled, from, to) - best_far_score(report, earlier, from, to);
      contrast = std::clamp(contrast, -report.settings.contrast_clip, report.settings.contrast_clip);
      report.samples.contrast_sum += contrast;
      report.samples.contrast_squares += contrast * contrast;
      ++report.samples.contrasts;
      report.samples.name_like += looks_like_a_name(report.settings, text);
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
  // The contrasts' mean, and its standard error.
  float weighed = static_cast<float>(report.samples.contrasts);
  float mean = weighed > 0 ? report.samples.contrast_sum / weighed : 0;
  float variance = weighed > 1 ? (report.samples.contrast_squares - weighed * mean * mean) / (weighed - 1) : 0;
  float error = weighed > 0 ? std::sqrt(std::max(variance, 0.0f) / weighed) : 0;
  // The more of the originals look like names, the less right pairs stand
  // out: the bar falls with their share, and at half nothing is said.
  float names = weighed > 0 ? static_cast<float>(report.samples.name_like) / weighed : 0;
  return report.samples.contrasts >= settings.least_samples && names < 0.5f &&
         mean + settings.contrast_spread * error < settings.unrelated_below * (1 - names) &&
         !report.samples.stretch_matched;
}

}  // namespace linemend
