// The pairs' scores, by the odds measured on real translation catalogs.
#include "report/pair_scores.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string_view>

#include "report/pair_report.h"

namespace linemend {

namespace {

// The log odds of each feature's class, for a true pair over a text and a
// neighbour's translation, and over a text and a far-off text's translation
// of the same file, measured on real translation catalogs.
#include "report/match_odds.inc"
#include "report/far_odds.inc"

// How texts cut in two and whole texts begin and end (looks_split).
#include "report/split_shape.inc"

}  // namespace

// The cast drops the fraction toward zero, so the half is added away from zero and both signs
// round alike: 0.12 gives 7.68, then 8.18 and 8, and -0.12 gives -8.
int in_score_units(float odds) { return static_cast<int>(odds * score_unit + (odds < 0 ? -0.5f : 0.5f)); }

// Each class is looked up and rounded once here, from the odds against neighbours, so that score()
// only adds three whole numbers for a pair.
QuickOdds::QuickOdds() {
  for (int o = 0; o < end_classes; ++o)
    for (int t = 0; t < end_classes; ++t)
      end[o][t] = static_cast<std::int16_t>(in_score_units(feature_odds[feature_end][end_agreement(o, t)]));
  // The index is the exclusive or of both texts' three low mark bits, as score() takes it: 0 when
  // all three agree, 5 when the first and third differ.
  for (int m = 0; m < 8; ++m)
    marks[m] = static_cast<std::int16_t>(in_score_units(feature_odds[feature_spaces][m]));
  // Steps run below zero, so widest_step is added to index them: the shortest step lands at 0.
  // score() clamps a step to this range before it looks here.
  for (int step = -widest_step; step <= widest_step; ++step)
    length[step + widest_step] =
        static_cast<std::int16_t>(in_score_units(feature_odds[feature_length][length_class(step)]));
}

// Filled by a constructor at start-up, so no other file's static initialiser may count on it.
const QuickOdds quick_odds;

// Nothing checks the classes here: each must be below most_classes, and one past its feature's own
// classes would read another entry.
float odds_sum(const int (&classes)[feature_count], OddsAgainst against) {
  const float(&odds)[feature_count][most_classes] =
      against == OddsAgainst::neighbours ? feature_odds : feature_far_odds;
  float score = 0;
  for (int feature = 0; feature < feature_count; ++feature) score += odds[feature][classes[feature]];
  return score;
}

float whole_score(PairReport& report, std::int64_t i, std::int64_t j) {
  const ReportText* original = signed_text(report.original, i);
  const ReportText* translation = signed_text(report.translation, j);
  if (original == nullptr || translation == nullptr) return missing_score;
  return score_by(report.mean_step, *original, *translation);
}

// The side joined takes its text and the next one: i with j and j + 1, or i and i + 1 with j. The
// original still goes first to score_by, since mean_step is taken from the translation's length
// less the original's.
float joined_score(PairReport& report, std::int64_t i, std::int64_t j, bool on_translation) {
  SampledText joined;
  const ReportText* partner = on_translation ? signed_text(report.original, i) : signed_text(report.translation, j);
  if (partner == nullptr || !joined_text(on_translation ? report.translation : report.original,
                                         on_translation ? j : i, joined))
    return missing_score;
  return on_translation ? score_by(report.mean_step, *partner, joined)
                        : score_by(report.mean_step, joined, *partner);
}

// `lead` is left unset when a text is not held or too long, so callers may read it only after a
// true result.
bool joined_by_halves(PairReport& report, std::int64_t i, std::int64_t j, float& lead) {
  const ReportText* first = signed_text(report.original, i);
  const ReportText* second = signed_text(report.original, i + 1);
  const ReportText* joined = signed_text(report.translation, j);
  if (first == nullptr || second == nullptr || joined == nullptr || joined->size >= feature_bytes)
    return false;
  float best = missing_score, weaker = missing_score;
  std::string_view bytes = bytes_of(joined);
  // Both halves keep at least one byte: "ab cd" is cut at 2 into "ab" and "cd", while a space at
  // either end is passed over.
  for (std::size_t cut = 1; cut + 1 < bytes.size(); ++cut) {
    if (bytes[cut] != ' ') continue;
    std::string_view head_bytes = bytes.substr(0, cut), tail_bytes = bytes.substr(cut + 1);
    // Each half is the other's neighbour on the inner side; on the outer side it keeps the
    // likeness the whole translation has.
    SampledText head{quick_signature(head_bytes), text_signature(head_bytes),
                     likeness_to_neighbour(head_bytes, tail_bytes), joined->previous_likeness};
    SampledText tail{quick_signature(tail_bytes), text_signature(tail_bytes), joined->next_likeness,
                     likeness_to_neighbour(tail_bytes, head_bytes)};
    float head_score = score_by(report.mean_step, *first, head),
          tail_score = score_by(report.mean_step, *second, tail);
    // The cut is chosen by the sum alone, and `weaker` belongs to that cut, even if another cut
    // has a better weaker half.
    if (head_score + tail_score > best) {
      best = head_score + tail_score;
      weaker = std::min(head_score, tail_score);
    }
  }
  lead = best -
         std::max(score_by(report.mean_step, *first, *joined), score_by(report.mean_step, *second, *joined));
  return lead > joined_halves_lead && weaker >= joined_halves_least;
}

static_assert(std::size(split_shape.cut_end) == end_classes &&
              std::size(split_shape.text_end) == end_classes);

bool looks_split(PairReport& report, std::int64_t k) {
  const ReportText* head = signed_text(report.original, k);
  const ReportText* tail = signed_text(report.original, k + 1);
  if (head == nullptr || tail == nullptr) return false;
  // The bits above the three that score() compares hold the class of the text's first letter.
  int end = head->quick.end, first = tail->quick.marks >> 3;
  assert(end < end_classes && first < 3);
  // How many of the originals near end and begin so, the catalogs' rates
  // counting as split_shape_prior texts more.
  float ends = split_shape_prior * split_shape.text_end[end];
  // The prior keeps a rate steady when few texts are held. Were it 4 and the catalogs' rate 0.5,
  // eight near texts that all end so would give (2 + 8) / (4 + 8), about 0.83; with none held the
  // rate stays 0.5.
  float begins = split_shape_prior * split_shape.text_case[first], near = split_shape_prior;
  // The two texts in question are left out, or they would raise the very rates they are held
  // against.
  for (std::int64_t n = k - split_shape_reach; n <= k + 1 + split_shape_reach; ++n) {
    ReportText* text = n == k || n == k + 1 ? nullptr : held(report.original, n);
    if (text == nullptr) continue;
    const QuickSignature& quick = quick_of_text(*text);
    near += 1;
    ends += quick.end == end;
    begins += (quick.marks >> 3) == first;
  }
  // Products, not logarithms: the same on every platform.
  return split_shape.cut_end[end] * split_shape.cut_case[first] * near * near >=
         split_shape_bar * ends * begins;
}

// The shape is asked first, as it spares the joining and scoring for texts that do not look cut.
// The joined score must then beat the better half: with 2.0 and 3.5 alone, it must pass 3.5 plus
// split_margin.
bool split_original(PairReport& report, std::int64_t k, std::int64_t offset) {
  if (!looks_split(report, k)) return false;
  std::int64_t j = k + offset;
  float alone = std::max(whole_score(report, k, j), whole_score(report, k + 1, j));
  return joined_score(report, k, j, false) > alone + split_margin;
}

}  // namespace linemend
