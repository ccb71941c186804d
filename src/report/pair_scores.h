// The scores of pairs: how likely a pair's features are to agree for a true
// pair rather than for a text and another text's translation, as the log
// odds of each feature's agreement added up. The whole score weighs a text's
// whole signature; the quick score, in whole numbers for the quick tier, its
// length, end punctuation and spaces alone.
#ifndef LINEMEND_REPORT_PAIR_SCORES_H_
#define LINEMEND_REPORT_PAIR_SCORES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "report/held_texts.h"
#include "report/text_features.h"

namespace linemend {

struct PairReport;

// The quick scores' unit: 1/64 of the odds' unit.
constexpr int score_unit = 64;

// `odds` in the quick scores' unit, rounded.
int in_score_units(float odds);

// The quick features' odds by the parts of two quick signatures, and the
// length odds by the length step itself, within the steps they tell apart;
// in score units, for the quick judging.
struct QuickOdds {
  static constexpr int widest_step = 13 * length_step_units;
  std::int16_t end[end_classes][end_classes];
  std::int16_t marks[8];
  std::int16_t length[2 * widest_step + 1];
  QuickOdds();
  // The quick score of a pair whose length step from the file's own ratio
  // is `step`.
  int score(const QuickSignature& original, const QuickSignature& translation, int step) const {
    return length[std::clamp(step, -widest_step, widest_step) + widest_step] +
           end[original.end][translation.end] + marks[(original.marks ^ translation.marks) & 7];
  }
};
extern const QuickOdds quick_odds;

// What a pair counts in the whole judging's budget: its texts' bytes, as
// much as signatures are taken from, count besides the pair.
inline std::int64_t pair_units(std::size_t original_size, std::size_t translation_size) {
  return static_cast<std::int64_t>(
      1 + (std::min(original_size, feature_bytes) + std::min(translation_size, feature_bytes)) / bytes_per_unit);
}

// The pairs a score's odds were measured against: a text and a neighbour's
// translation, or a text and a far-off text's translation of the same file.
enum class OddsAgainst { neighbours, far_off };

// The score of the features' classes by the odds against `against`.
float odds_sum(const int (&classes)[feature_count], OddsAgainst against);

// The score of an original and a translation as a pair, each signed whole
// with its likenesses to its neighbours (a text held, or one sampled or
// joined); `mean_step` is the file's own length ratio.
template <typename Original, typename Translation>
float score_by(int mean_step, const Original& original, const Translation& translation,
               OddsAgainst against = OddsAgainst::neighbours) {
  int classes[feature_count];
  feature_classes(original.quick, original.whole, original.next_likeness, original.previous_likeness,
                  translation.quick, translation.whole, translation.next_likeness, translation.previous_likeness,
                  translation.quick.log_length - original.quick.log_length - mean_step, classes);
  return odds_sum(classes, against);
}

// The whole score of original `i` with translation `j`; missing_score when
// either is not held.
float whole_score(PairReport& report, std::int64_t i, std::int64_t j);

// The whole score of original `i` with translation `j` when the text after
// one of them, on the translation side if `on_translation`, is joined to it
// with a space, as an editor joins two lines: how well the pair fits a text
// joined, or split in two on the other side. missing_score when a text is
// not held or is longer than the bytes held of it.
float joined_score(PairReport& report, std::int64_t i, std::int64_t j, bool on_translation);

// Whether translation `j` holds the texts of originals `i` and `i + 1`
// joined with a space: cut at the space where it fits best, its first half
// with original i and its second with original i + 1 score by
// joined_halves_lead more, added, than the translation does with either
// alone, each half joined_halves_least or more; by how much more in `lead`.
// False when a text is not held, or the translation is longer than the
// bytes held of it.
bool joined_by_halves(PairReport& report, std::int64_t i, std::int64_t j, float& lead);

// Whether originals `k` and `k + 1` begin and end as one text cut in two:
// the first's end mark and the second's first letter are split_shape_bar
// times likelier so for a text cut than the originals near them make them
// for two texts (most often: no end mark, and a lower-case letter where the
// texts near end with a mark, or begin in upper case).
bool looks_split(PairReport& report, std::int64_t k);

// Whether originals `k` and `k + 1` look like one text split in two at
// `offset`: they look cut, and the two joined match the translation of the
// first by split_margin better than either does alone. Two texts joined in
// the translation match the same way, but begin and end as texts do.
bool split_original(PairReport& report, std::int64_t k, std::int64_t offset);

}  // namespace linemend

#endif  // LINEMEND_REPORT_PAIR_SCORES_H_
