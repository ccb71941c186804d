// The pairing report's judging. The quick judging takes pair i as soon as its
// translation text has come; the whole judging, once the translation texts
// up to i + offset + 2 have come, so that every offset it weighs has its text
// and that text's next neighbour.
#include "report/pair_report.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace linemend {

namespace {

// The log odds of each feature's class, for a true pair over a text and a
// neighbour's translation, and over a text and a far-off text's translation
// of the same file, measured on real translation catalogs.
#include "report/match_odds.inc"
#include "report/far_odds.inc"

constexpr std::uint64_t window_mask = report_window - 1;
constexpr int offsets[2] = {-1, 1};  // the whole judging's offsets from the current one
constexpr std::int64_t most_offset = 64;    // further than this, the texts held cannot tell

// The pairs before a fall the whole judging looks at first, to tell whether
// they matched.
constexpr std::uint64_t pairs_before_checked = 16;

// How many times a stretch may begin again `back` pairs further back, as far
// as the texts are held, when its very first pairs are shifted already
// (texts alike in every quick feature, such as a row of numbered key names,
// hide a fall for a while).
constexpr std::uint64_t most_reach_back = 3;

// The quick features' odds by the parts of two quick signatures, and the
// length odds by the length step itself, within the steps they tell apart;
// in whole numbers of 1/64 of the odds' unit, for the quick judging.
constexpr int score_unit = 64;
constexpr int widest_step = 13 * length_step_units;

int fixed(float odds) { return static_cast<int>(odds * score_unit + (odds < 0 ? -0.5f : 0.5f)); }

struct QuickOdds {
  std::int16_t end[end_classes][end_classes];
  std::int16_t marks[8];
  std::int16_t length[2 * widest_step + 1];
  QuickOdds() {
    for (int o = 0; o < end_classes; ++o)
      for (int t = 0; t < end_classes; ++t)
        end[o][t] = static_cast<std::int16_t>(fixed(feature_odds[feature_end][end_agreement(o, t)]));
    for (int m = 0; m < 8; ++m) marks[m] = static_cast<std::int16_t>(fixed(feature_odds[feature_spaces][m]));
    for (int step = -widest_step; step <= widest_step; ++step)
      length[step + widest_step] =
          static_cast<std::int16_t>(fixed(feature_odds[feature_length][length_class(step)]));
  }
  // The quick score of a pair whose length step from the file's own ratio
  // is `step`.
  int score(const QuickSignature& original, const QuickSignature& translation, int step) const {
    return length[std::clamp(step, -widest_step, widest_step) + widest_step] +
           end[original.end][translation.end] + marks[(original.marks ^ translation.marks) & 7];
  }
};
const QuickOdds quick_odds;

bool in_batch(const ReportSide& side, std::int64_t index) {
  return index >= static_cast<std::int64_t>(side.batch_from) && index < static_cast<std::int64_t>(side.count);
}

// What a pair counts in the whole judging's budget: its texts' bytes, as
// much as signatures are taken from, count besides the pair.
std::int64_t pair_units(std::size_t original_size, std::size_t translation_size) {
  return static_cast<std::int64_t>(
      1 + (std::min(original_size, feature_bytes) + std::min(translation_size, feature_bytes)) / bytes_per_unit);
}

// The most the whole judging's budget saves up, and what it starts with.
std::int64_t budget_saved(const ReportSettings& settings) {
  return static_cast<std::int64_t>(settings.whole_share * settings.whole_saved);
}

// The budget grows with the pairs taken, `units` of them, to its most.
void add_to_budget(PairReport& report, std::int64_t units) {
  report.whole_budget = std::min(report.whole_budget + units, budget_saved(report.settings));
}

// Text `index` of the side, with its bytes; nullptr when it is not held.
ReportText* held(ReportSide& side, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= side.count) return nullptr;
  ReportText& text = side.texts[static_cast<std::uint64_t>(index) & window_mask];
  std::uint64_t at = static_cast<std::uint64_t>(index);
  if (in_batch(side, index)) {
    if (text.index != at) {
      const KeptLine& line = side.batch[at - side.batch_from];
      text.index = at;
      text.data = line.text.data();
      text.size = static_cast<std::uint32_t>(std::min(line.text.size(), feature_bytes));
      text.line = line.number;
      // A text longer than the bytes kept: its quick signature from the
      // whole text while it is here (its length and its end count). Any
      // other's once it is asked for.
      text.quick_known = line.text.size() > feature_bytes;
      if (text.quick_known) text.quick = quick_signature(line.text);
      text.signed_whole = false;
    }
    return &text;
  }
  return text.index == at && at >= side.bytes_from ? &text : nullptr;
}

std::string_view bytes_of(const ReportText* text) {
  return text == nullptr ? std::string_view() : std::string_view(text->data, text->size);
}

// The quick signature of a text held, worked out the first time.
const QuickSignature& quick_of_text(ReportText& text) {
  if (!text.quick_known) {
    text.quick = quick_signature(bytes_of(&text));
    text.quick_known = true;
  }
  return text.quick;
}

// Text `index` with its whole signature worked out; nullptr when not held.
ReportText* signed_text(ReportSide& side, std::int64_t index) {
  ReportText* text = held(side, index);
  if (text != nullptr && !text->signed_whole) {
    quick_of_text(*text);
    std::string_view bytes = bytes_of(text);
    text->whole = text_signature(bytes);
    text->next_likeness = likeness_to_neighbour(bytes, bytes_of(held(side, index + 1)));
    text->previous_likeness = likeness_to_neighbour(bytes, bytes_of(held(side, index - 1)));
    text->signed_whole = true;
  }
  return text;
}

// The whole score of original `i` with translation `j`; missing_score when
// either is not held.
constexpr float missing_score = -5.0f;

// The score of an original and a translation as a pair by `odds`: each
// signed whole, with its likenesses to its neighbours (a text held, or one
// sampled).
template <typename Original, typename Translation>
float score_by(const PairReport& report, const Original& original, const Translation& translation,
               const float (&odds)[feature_count][most_classes]) {
  int classes[feature_count];
  feature_classes(original.quick, original.whole, original.next_likeness, original.previous_likeness,
                  translation.quick, translation.whole, translation.next_likeness, translation.previous_likeness,
                  translation.quick.log_length - original.quick.log_length - report.mean_step, classes);
  float score = 0;
  for (int feature = 0; feature < feature_count; ++feature) score += odds[feature][classes[feature]];
  return score;
}

// The whole score of two signed texts as a pair.
float texts_score(const PairReport& report, const ReportText& original, const ReportText& translation) {
  return score_by(report, original, translation, feature_odds);
}

float whole_score(PairReport& report, std::int64_t i, std::int64_t j) {
  const ReportText* original = signed_text(report.original, i);
  const ReportText* translation = signed_text(report.translation, j);
  if (original == nullptr || translation == nullptr) return missing_score;
  return texts_score(report, *original, *translation);
}

// The whole score of original `i` with translation `j` when the text after
// one of them, on the translation side if `on_translation`, is joined to it
// with a space, as an editor joins two lines: how well the pair fits a text
// joined, or split in two on the other side. missing_score when a text is
// not held or is longer than the bytes held of it.
// Texts `at` and `at + 1` of the side joined with a space, as an editor
// joins two lines, signed as a text the report holds; false when either is
// not held or is longer than the bytes held of it.
bool joined_text(ReportSide& side, std::int64_t at, SampledText& joined) {
  const ReportText* head = signed_text(side, at);
  const ReportText* tail = signed_text(side, at + 1);
  if (head == nullptr || tail == nullptr || head->size >= feature_bytes || tail->size >= feature_bytes)
    return false;
  char bytes[2 * feature_bytes + 1];
  std::memcpy(bytes, head->data, head->size);
  bytes[head->size] = ' ';
  std::memcpy(bytes + head->size + 1, tail->data, tail->size);
  std::string_view text(bytes, head->size + 1 + tail->size);
  joined.quick = quick_signature(text);
  joined.whole = text_signature(text);
  joined.previous_likeness = head->previous_likeness;
  joined.next_likeness = tail->next_likeness;
  return true;
}

float joined_score(PairReport& report, std::int64_t i, std::int64_t j, bool on_translation) {
  SampledText joined;
  const ReportText* partner = on_translation ? signed_text(report.original, i) : signed_text(report.translation, j);
  if (partner == nullptr || !joined_text(on_translation ? report.translation : report.original,
                                         on_translation ? j : i, joined))
    return missing_score;
  return on_translation ? score_by(report, *partner, joined, feature_odds)
                        : score_by(report, joined, *partner, feature_odds);
}

// Starts the whole judging of a stretch at pair `from`.
void start_whole_judging(PairReport& report, std::uint64_t from) {
  // No earlier than the texts held (and their neighbours), nor than the
  // current offset holds.
  from = std::max({from, report.original.bytes_from + 1, report.offset_since});
  report.judging_whole = true;
  report.whole_next = report.whole_from = from;
  std::fill(std::begin(report.whole_sum), std::end(report.whole_sum), 0.0f);
  report.idle_pairs = 0;
}

// Whether texts `a` and `b` of `side` are the same, as far as the bytes
// held tell.
bool same_text(ReportSide& side, std::int64_t a, std::int64_t b) {
  ReportText* first = held(side, a);
  ReportText* second = held(side, b);
  return first != nullptr && second != nullptr &&
         quick_of_text(*first).log_length == quick_of_text(*second).log_length &&
         bytes_of(first) == bytes_of(second);
}

// Where a shift of `step` (1 or -1) from `old_offset` that the scores place
// at pair `since` begins, when a text written twice in a row near it tells
// better: at the pair of the second copy, on the side that gained a text
// (the translation for +1). The copy must not match its original, and the
// text after it must; two texts alike translated alike are not a copy.
// Only pairs from `low` to `high` count.
std::uint64_t doubled_place(PairReport& report, std::int64_t old_offset, std::int64_t step,
                            std::uint64_t since, std::uint64_t low, std::uint64_t high) {
  bool translation = step > 0;
  ReportSide& side = translation ? report.translation : report.original;
  ReportSide& other_side = translation ? report.original : report.translation;
  std::int64_t here = translation ? old_offset : 0, there = translation ? 0 : old_offset;
  std::uint64_t found = since, distance = UINT64_MAX;
  std::uint64_t from = std::max({low, since > 6 ? since - 6 : 0, std::uint64_t{1}});
  for (std::uint64_t p = from; p <= std::min(high, since + 6); ++p) {
    std::int64_t at = static_cast<std::int64_t>(p);
    std::uint64_t away = p > since ? p - since : since - p;
    if (away >= distance || !same_text(side, at + here - 1, at + here) ||
        same_text(other_side, at + there - 1, at + there))
      continue;
    float as_written = whole_score(report, at, at + old_offset);
    if (as_written < 0 && whole_score(report, at, at + old_offset + step) > as_written + 2.0f) {
      found = p;
      distance = away;
    }
  }
  return found;
}

// Whether originals `k` and `k + 1` look like one text split in two, at
// `offset`: the first starts as a sentence does and ends inside one (no end
// punctuation), the second goes on in lower case, and the two joined match
// the translation of the first by split_margin better than either does
// alone. Two texts joined in the translation match the same way, but begin
// and end as texts do; short texts in lower case, as in a list of names,
// may look cut, and the margin keeps the translation blamed there.
constexpr float split_margin = 1.0f;

// Whether originals `k` and `k + 1` begin and end as one text cut in two:
// the first starts as a sentence does and ends without end punctuation, the
// second goes on in lower case.
bool looks_split(PairReport& report, std::int64_t k) {
  const ReportText* head = signed_text(report.original, k);
  const ReportText* tail = signed_text(report.original, k + 1);
  return head != nullptr && tail != nullptr && head->quick.end == 0 && (head->quick.marks >> 3) == 1 &&
         (tail->quick.marks >> 3) == 2;
}

bool split_original(PairReport& report, std::int64_t k, std::int64_t offset) {
  if (!looks_split(report, k)) return false;
  std::int64_t j = k + offset;
  float alone = std::max(whole_score(report, k, j), whole_score(report, k + 1, j));
  return joined_score(report, k, j, false) > alone + split_margin;
}

// The line of text `index` of the side while the report remembers it, its
// bytes held or not; 0 when it does not.
std::uint64_t line_of(const ReportSide& side, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= side.count) return 0;
  std::uint64_t at = static_cast<std::uint64_t>(index);
  if (in_batch(side, index)) return side.batch[at - side.batch_from].number;
  const ReportText& text = side.texts[at & window_mask];
  return text.index == at ? text.line : 0;
}

// What the aligner made of a shift: the pair it begins at, the text to look
// at (on the original side if `on_original`, by its index there), and the
// other texts of that side that fit about as well.
struct Placement {
  bool found = false;
  std::uint64_t pair = 0;
  Direction direction = Direction::none;
  bool on_original = false;
  std::int64_t texts[most_candidates] = {};
  int text_count = 0;
  float margin = 0;  // how much better the place fits than any other
};

// The costs of the aligner's moves, measured with it on the installed
// catalogs.
const AlignCosts align_costs;

// How much better than any other the aligner's place of a shift must fit to
// be named. Below it, names of near places (texts alike) are hedged best by
// the scan of the places near the best (shift_start): on the installed
// catalogs the pair named exactly went from 71.8 to 77.1 in 100 (and within
// 2 from 96.9 to 97.1) with this bar, to 81.1 (but 96.7) with none.
constexpr float aligner_sure_margin = 2.0f;

// How much better two originals taken for one translation must fit than one
// of them without a partner for the shift to be named a join. On the
// installed catalogs, at 1: joins named as such 62 in 100 (the rest as the
// translation of one of the two missing), texts lost named as lost 95.3
// (93.7 with no margin, where joins were named 73.7).
constexpr float joined_margin = 1.0f;

// Aligns pairs `low` to `last` from `old_offset` to `offset` (within the
// band of it), the change among pairs `from` to `to`, and reads off where the
// shift begins and what happened there; not found when the texts are not
// all held or no path gets there.
Placement place_shift(PairReport& report, std::uint64_t low, std::uint64_t from, std::uint64_t to,
                      std::uint64_t last, std::int64_t old_offset, std::int64_t offset) {
  Placement placement;
  int end_column = static_cast<int>(offset - old_offset);
  if (end_column < -align_band || end_column > align_band || last < low) return placement;
  low = std::max(low, last + 1 > most_align_rows ? last + 1 - most_align_rows : 0);
  std::size_t count = last - low + 1;
  std::int64_t first_translation = static_cast<std::int64_t>(low) + old_offset - align_band;
  std::fill(std::begin(report.joined_known), std::begin(report.joined_known) + count + 2 * align_band + 1, 0);
  for (std::size_t r = 0; r < count; ++r) {
    AlignRow& row = report.align_rows[r];
    std::int64_t i = static_cast<std::int64_t>(low + r);
    const ReportText* original = signed_text(report.original, i);
    if (original == nullptr) return placement;
    row.may_change = low + r >= from && low + r <= to;
    row.original_repeats = row.may_change && same_text(report.original, i - 1, i);
    SampledText joined_originals;
    bool originals_joined =
        row.may_change && low + r < last && !same_text(report.original, i, i + 1) &&
        joined_text(report.original, i, joined_originals);
    for (int c = -align_band; c <= align_band; ++c) {
      int k = c + align_band;
      std::int64_t j = i + old_offset + c;
      row.pair[k] = row.two_originals[k] = row.with_two_translations[k] = never;
      row.translation_repeats[k] = false;
      // Outside the rows where the change may be, the path keeps the column
      // it has there: the pairs as written before, the new offset after.
      bool on_path = row.may_change || c == (low + r < from ? 0 : end_column);
      const ReportText* translation = j < 0 || !on_path ? nullptr : signed_text(report.translation, j);
      if (translation == nullptr) continue;
      row.pair[k] = score_by(report, *original, *translation, feature_odds);
      if (!row.may_change) continue;
      row.translation_repeats[k] = same_text(report.translation, j - 1, j);
      if (originals_joined) row.two_originals[k] = score_by(report, joined_originals, *translation, feature_odds);
      // Translation j joined with the next, signed the first time a row
      // asks for it.
      std::size_t place = static_cast<std::size_t>(j - first_translation);
      std::int8_t& known = report.joined_known[place];
      if (known == 0)
        known = !same_text(report.translation, j, j + 1) &&
                        joined_text(report.translation, j, report.joined_translations[place])
                    ? 1
                    : -1;
      if (known > 0)
        row.with_two_translations[k] = score_by(report, *original, report.joined_translations[place], feature_odds);
    }
  }
  Alignment alignment = align(report.aligner, report.align_rows, count, end_column, align_costs);
  if (!alignment.found || alignment.move == AlignMove::none) return placement;
  // Two originals for one translation is a join only where it fits clearly
  // better than one of the two without a partner: a text lost beside a
  // short one fits the two joined nearly as well.
  if (alignment.move == AlignMove::two_originals) {
    float alone[2];
    for (std::uint32_t k = 0; k < 2; ++k)
      alone[k] = path_through(report.aligner, report.align_rows, count, AlignMove::original_alone,
                              alignment.row + k, alignment.column, align_costs);
    std::uint32_t lone = alone[1] > alone[0] ? 1 : 0;
    if (alone[lone] > never && alignment.score - alone[lone] < joined_margin) {
      alignment.move = AlignMove::original_alone;
      alignment.row += lone;
      alignment.candidates[0] = alignment.row;
      alignment.candidate_count = 1;
    }
  }
  placement.found = true;
  placement.margin = alignment.margin;
  placement.text_count = alignment.candidate_count;
  for (int n = 0; n < alignment.candidate_count; ++n) {
    std::int64_t i = static_cast<std::int64_t>(low + alignment.candidates[n]);
    std::int64_t j = i + old_offset + alignment.column;
    std::int64_t& text = placement.texts[n];
    switch (alignment.move) {
      case AlignMove::original_alone:
        // What the change itself shows, for every candidate.
        if (n == 0)
          placement.direction = report.align_rows[alignment.candidates[0]].original_repeats
                                    ? Direction::original_extra
                                    : Direction::translation_missing;
        placement.on_original = true;
        text = i;
        break;
      case AlignMove::translation_alone:
        placement.direction = Direction::translation_extra;
        text = j;
        break;
      case AlignMove::two_originals:
        if (n == 0)
          placement.direction = looks_split(report, i) ? Direction::original_split : Direction::translation_joined;
        placement.on_original = placement.direction == Direction::original_split;
        text = placement.on_original ? i : j;
        break;
      case AlignMove::two_translations:
        placement.direction = Direction::translation_extra;
        text = j + 1;
        break;
      default:
        assert(false);
    }
  }
  std::uint64_t change = low + alignment.row;
  placement.pair = alignment.move == AlignMove::two_translations ? change + 1 : change;
  return placement;
}

// Takes what the aligner made of a shift into its finding.
void take_placement(const PairReport& report, Finding& finding, const Placement& placement) {
  if (!placement.found || finding.kind != FindingKind::shift) return;
  const ReportSide& side = placement.on_original ? report.original : report.translation;
  int count = 0;
  for (int n = 0; n < placement.text_count; ++n)
    if (std::uint64_t line = line_of(side, placement.texts[n])) finding.candidate_lines[count++] = line;
  if (count == 0) return;
  finding.direction = placement.direction;
  finding.direction_line = finding.candidate_lines[0];
  finding.candidate_count = count;
}

// Fills `finding` for a change at pair `pair`, to `offset` from
// `old_offset`; false when the report no longer knows the pair's lines
// (which cannot happen: pairs are held near their judging).
bool fill_finding(PairReport& report, Finding& finding, std::uint64_t pair, std::int64_t old_offset,
                  std::int64_t offset) {
  bool shift = offset != 0;
  std::int64_t at = static_cast<std::int64_t>(pair);
  std::uint64_t original_line = line_of(report.original, at);
  std::uint64_t translation_line = line_of(report.translation, at);
  if (original_line == 0 || translation_line == 0) return false;
  finding = Finding{};
  finding.kind = shift ? FindingKind::shift : FindingKind::aligned_again;
  finding.original_line = original_line;
  finding.translation_line = translation_line;
  finding.pair = pair;
  finding.old_offset = old_offset;
  finding.offset = offset;
  // A text lost on the translation side makes the originals match earlier
  // translations; one lost on the original side (or gained on the other),
  // later ones. Where it was lost, a passed-over text may say why.
  finding.lost_on_original = offset > old_offset;
  const ReportSide& lost = finding.lost_on_original ? report.original : report.translation;
  std::int64_t lost_at = at + (finding.lost_on_original ? 0 : old_offset);
  std::uint64_t before = line_of(lost, lost_at + 2);
  finding.look_after = line_of(lost, lost_at - 3);
  finding.look_before = before != 0 ? before : UINT64_MAX;
  std::uint64_t near = line_of(lost, lost_at);
  finding.look_near = near != 0 ? near : finding.look_before;
  if (!shift) return true;
  if (finding.lost_on_original) {
    // The originals match later translations: the one at the old offset is
    // one too many.
    std::uint64_t extra = line_of(report.translation, at + old_offset);
    finding.direction = Direction::translation_extra;
    finding.direction_line = extra != 0 ? extra : translation_line;
    return true;
  }
  // The originals match earlier translations: this original's translation
  // is missing, unless the original holds a text twice just here, or one
  // split in two.
  for (std::int64_t k = at - 1; k <= at + 1; ++k) {
    if (same_text(report.original, k, k + 1) || split_original(report, k, old_offset)) {
      finding.direction = Direction::original_extra;
      finding.direction_line = line_of(report.original, k + 1);
      return true;
    }
  }
  finding.direction = Direction::translation_missing;
  finding.direction_line = original_line;
  return true;
}

// Keeps `finding`, a shift or not, or only counts it when enough are kept.
void keep_finding(PairReport& report, const Finding& finding) {
  if (finding.kind == FindingKind::shift) ++report.shifts_found;
  if (report.shifts_found > most_shift_findings) return;
  report.findings[report.finding_count++] = finding;
}

// Records a finding: the pairs change at pair `pair`, to `offset` from
// `old_offset`.
void record_finding(PairReport& report, std::uint64_t pair, std::int64_t old_offset, std::int64_t offset,
                    const Placement& placement = Placement{}, std::uint64_t places_that_fit = own_place_only,
                    std::uint64_t places_that_fit_loosely = own_place_only) {
  Finding finding;
  if (!fill_finding(report, finding, pair, old_offset, offset)) return;
  take_placement(report, finding, placement);
  finding.places_that_fit = places_that_fit;
  finding.places_that_fit_loosely = places_that_fit_loosely;
  keep_finding(report, finding);
}

// The offsets the first pairs are weighed at, either way.
int start_widest(const ReportSettings& settings) { return std::clamp(settings.start_offsets, 1, 8); }

// The evidence from the top for offset number `d` in the pairs before
// `since`; false when the watch has gone too far past them to tell.
bool top_sum_before(const PairReport& report, int d, std::uint64_t since, float& sum) {
  if (since >= report.top_next) {
    sum = report.top_sum[d];
  } else if (since == 0) {
    sum = 0;
  } else if (report.top_next - since < report_window) {
    sum = report.top_history[(since - 1) & window_mask][d];
  } else {
    return false;
  }
  return true;
}

// Takes the shift from the top to offset number `d`; the pairs weighed
// already are not judged again.
void take_top_shift(PairReport& report, int d) {
  report.top_open = false;
  keep_finding(report, report.top_findings[d]);
  report.offset += d - start_widest(report.settings);
  report.offset_since = report.top_from[d];
  report.judging_whole = report.checking = false;
  report.drop_sum = 0;
  report.scored_from = report.scored_until = 0;  // the scores were at the old offset
  report.quick_next = report.top_next;
}

// How far before the pair where the evidence for a shift began the shift
// may have begun: pairs that tell nothing (texts alike at either offset)
// may come between.
constexpr std::uint64_t start_reach = 30;

// A pair's scores as written and at another offset.
struct PairScores {
  float as_written = 0, other = 0;
};

// The scores of pair `k` as written and at offset number `which`, each
// drawn `zone` nearer to their mean (no nearer than it): a pair that leans
// less than that either way then tells nothing of where a shift begins.
PairScores zoned_scores(const PairReport& report, int which, std::uint64_t k, float zone) {
  const JudgedPair& judged = report.history[k & window_mask];
  if (zone == 0) return {judged.as_written, judged.other[which]};
  float mean = (judged.as_written + judged.other[which]) / 2, lean = (judged.as_written - judged.other[which]) / 2;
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

// A shift is named at the place that fits the scores best, or at one within
// place_near of it whose neighbours fit nearly as well: of those, the one
// where each place within place_near counts exp(fit / place_temper), and the
// place itself place_exact times more. A fit is the log of how likely the
// place is, so that this weighs the chance of naming a pair near the right
// one and, more, the right one itself. The features' odds are added up as if
// each told something of its own, which overstates how sure a fit is:
// place_temper tempers that.
constexpr std::uint64_t place_near = 2;
constexpr float place_temper = 4.0f;
constexpr float place_exact = 2.0f;

// Where the shift to offset number `which` that began near `start` begins:
// of the places where the pairs before match as written and those from there
// on at the new offset, a pair or two between them matching on neither or a
// text joined or split there (place_fit), the one that fits the scores best,
// or a neighbour of it (see place_near).
std::uint64_t shift_start(PairReport& report, int which, std::uint64_t start, std::uint64_t last) {
  std::uint64_t low = std::max(report.whole_from, start > start_reach + 2 ? start - start_reach - 2 : 0);
  std::uint64_t first = std::max(low, start > start_reach ? start - start_reach : 0),
                end = std::min(last, start + 4);
  float fits[start_reach + 5];
  float best = -1e30f;
  std::uint64_t fittest = start;
  for (std::uint64_t r = first; r <= end; ++r) {
    fits[r - first] = place_fit(report, which, low, r, last);
    if (fits[r - first] > best + 1e-6f) {
      best = fits[r - first];
      fittest = r;
    }
  }
  if (end < first) return fittest;
  // The places within place_near of r, as far as there are places.
  auto near_from = [&](std::uint64_t r) { return std::max(first, r > place_near ? r - place_near : 0); };
  auto near_to = [&](std::uint64_t r) { return std::min(end, r + place_near); };
  // exp(-x), as one over the first five terms of exp(x)'s series: within 1%
  // up to x = 1 and 5% at 2, where the weights count. Plain arithmetic gives
  // the same on every platform, where the maths libraries' exp need not.
  auto weight = [&](std::uint64_t r) {
    float x = (best - fits[r - first]) / place_temper;
    return 1 / (1 + x * (1 + x * (0.5f + x * (1.0f / 6 + x / 24))));
  };
  std::uint64_t found = fittest;
  float most = 0;
  for (std::uint64_t r = near_from(fittest); r <= near_to(fittest); ++r) {
    float chance = place_exact * weight(r);
    for (std::uint64_t q = near_from(r); q <= near_to(r); ++q) chance += weight(q);
    if (chance > most * (1 + 1e-6f)) {
      most = chance;
      found = r;
    }
  }
  return found;
}

// How much worse than the best a place may fit and still be one that fits:
// little, for a translator's notes on lines passed over are no lost texts.
constexpr float place_margin = 2.0f;

// The same, loosely (Finding::places_that_fit_loosely): the lean of a pair
// that counts for nothing, and the margin. Among texts alike (a game's "Key
// for selecting the 19th hotbar slot"), small leans add up to more than
// place_margin over a dozen pairs.
constexpr float loose_place_zone = 0.5f;
constexpr float loose_place_margin = 3.0f;

// The places within passed_over_reach of `since`, of pairs `low` to `last`,
// that fit within `margin` of the best of them, their scores drawn `zone`
// together (Finding::places_that_fit).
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

// How much better, on the average, the pairs before `start`, as far back as
// the whole judging went (at most 32), matched as written than at any other
// offset.
float lead_before(const PairReport& report, std::uint64_t start) {
  std::uint64_t from = std::max(report.whole_from, start > 32 ? start - 32 : 0);
  float lead = 0;
  for (std::uint64_t k = from; k < start; ++k) {
    const JudgedPair& judged = report.history[k & window_mask];
    lead += judged.as_written - *std::max_element(std::begin(judged.other), std::end(judged.other));
  }
  return start > from ? lead / static_cast<float>(start - from) : 0;
}

// Whether those pairs matched clearly enough: only pairs that matched can
// stop matching. Unrelated texts never did.
bool matched_before(const PairReport& report, std::uint64_t start) {
  std::uint64_t from = std::max(report.whole_from, start > 32 ? start - 32 : 0);
  if (start < from + 4) return start == report.offset_since;  // too few to tell, but after a shift
  return lead_before(report, start) >= report.settings.matched_lead;
}

// The whole judging has seen pairs that never matched, where a change was
// looked for: texts that have nothing to do with each other. It stops, and
// no fall calls it again for a while, twice as long each time.
void rest_whole_judging(PairReport& report, std::uint64_t i) {
  report.judging_whole = false;
  report.drop_sum = 0;
  report.quiet_until = i + report.quiet;
  report.quiet = std::min<std::uint64_t>(2 * report.quiet, 1 << 16);
}

// A fall that came to nothing (the pairs after it match as written). Falls
// that come to nothing in quick succession (texts alike in every way the
// whole judging weighs, whose quick features disagree) rest the whole
// judging as pairs that never matched do.
void let_fall_go(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  report.drop_sum = 0;
  std::uint64_t spacing = settings.false_fall_spacing;
  std::uint64_t since = i - std::min(i, report.last_false_fall);
  // Once they have died down, a rest to come is short again.
  if (report.false_falls <= since) report.false_fall_quiet = settings.quiet;
  report.false_falls = (report.false_falls > since ? report.false_falls - since : 0) + spacing;
  report.last_false_fall = i;
  std::uint64_t bar = spacing * settings.false_falls_rest;
  if (report.false_falls > bar) {
    // A rest of its own, twice as long each time, up to a bound: such
    // falls may come in one part of a file only. They count on from where
    // it ends, halved, so that more soon after rest again.
    report.judging_whole = false;
    report.quiet_until = std::max(report.quiet_until, i + report.false_fall_quiet);
    report.false_fall_quiet = std::min<std::uint64_t>(2 * report.false_fall_quiet, false_fall_quiet_most);
    report.false_falls = bar / 2;
    report.last_false_fall = report.quiet_until;
  }
}

// Scores pair `i` by the whole signatures into the history, unless a stretch
// before scored it already at this offset; false when it has no partner to
// weigh (the last pairs of a shifted run).
bool score_whole(PairReport& report, std::uint64_t i) {
  std::int64_t j = static_cast<std::int64_t>(i) + report.offset;
  if (held(report.translation, j) == nullptr) return false;
  if (i >= report.scored_from && i < report.scored_until) return true;
  JudgedPair& judged = report.history[i & window_mask];
  judged.as_written = whole_score(report, static_cast<std::int64_t>(i), j);
  for (int which = 0; which < 2; ++which)
    judged.other[which] = whole_score(report, static_cast<std::int64_t>(i), j + offsets[which]);
  ++report.whole_judged;
  report.whole_budget -= static_cast<std::int64_t>(report.settings.whole_share) *
                         pair_units(held(report.original, static_cast<std::int64_t>(i))->size,
                                    held(report.translation, j)->size);
  if (i != report.scored_until) report.scored_from = i;
  report.scored_until = i + 1;
  report.scored_from = std::max(report.scored_from, i + 1 > report_window ? i + 1 - report_window : 0);
  return true;
}

// The evidence a judged pair gives for offset number `which` over staying
// put, clipped.
float whole_gain(const ReportSettings& settings, const JudgedPair& judged, int which) {
  return std::clamp(judged.other[which] - judged.as_written - settings.whole_margin, -settings.whole_clip,
                    settings.whole_clip);
}

// The neighbouring offset a sure shift at pair `i` goes to: `sure`, unless
// the other has evidence too and matches better, pair by pair, from just
// after where the evidence for either began; -1 while the two are too close
// to tell, for up to rival_pairs pairs while more pairs come. Texts that
// take turns (a title, then its description) fit both neighbours of the
// right offset alike, and one pair counts at most whole_clip for either.
constexpr std::uint64_t rival_pairs = 16;

int stronger_neighbour(PairReport& report, int sure, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  int rival = 1 - sure;
  if (report.whole_sum[rival] <= settings.sure / 2) return sure;
  // From the pair after the one where the evidence for either began: that
  // one is most often the slip's own (a text lost or joined there), which
  // matches on neither offset, and may pair a title with a title on one.
  std::uint64_t from = std::max(report.whole_from, std::min(report.whole_start[0], report.whole_start[1]) + 1);
  float lead = 0;
  for (std::uint64_t k = from; k <= i; ++k) {
    const JudgedPair& judged = report.history[k & window_mask];
    lead += std::clamp(judged.other[rival] - judged.other[sure], -settings.whole_clip, settings.whole_clip);
  }
  std::int64_t furthest = static_cast<std::int64_t>(i) + report.offset + 2;  // the next pair's, one ahead
  bool more = i + 1 < report.original.count && furthest < static_cast<std::int64_t>(report.translation.count);
  if (more && std::fabs(lead) < settings.whole_clip && i < from + rival_pairs) return -1;
  return lead > 0 && matched_before(report, report.whole_start[rival]) ? rival : sure;
}

// A shift sure from the first pairs of the stretch, before which too few
// pairs were judged to tell whether they matched: the stretch begins again
// further back, unless it may not. True when it does.
bool reach_back(PairReport& report, std::uint64_t start) {
  std::uint64_t earliest = std::max(report.original.bytes_from + 1, report.offset_since);
  if (start >= report.whole_from + 4 || report.whole_from <= earliest || report.reached_back >= most_reach_back)
    return false;
  ++report.reached_back;
  std::uint64_t back = report.settings.back;
  start_whole_judging(report, report.whole_from > back ? report.whole_from - back : 0);
  return true;
}

// Judges pair `i` by the whole signatures; true when a shift was found.
bool judge_whole(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  if (!score_whole(report, i)) return false;
  const JudgedPair& judged = report.history[i & window_mask];
  bool evidence = false;  // evidence worth judging on for
  int sure = -1;
  for (int which = 0; which < 2; ++which) {
    float gain = whole_gain(settings, judged, which);
    if (report.whole_sum[which] == 0 && gain > 0) report.whole_start[which] = i;
    report.whole_sum[which] = std::max(0.0f, report.whole_sum[which] + gain);
    evidence = evidence || report.whole_sum[which] > settings.sure / 4;
    if (report.whole_sum[which] > settings.sure &&
        (sure < 0 || report.whole_sum[which] > report.whole_sum[sure])) {
      if (matched_before(report, report.whole_start[which])) {
        sure = which;
      } else {
        if (!reach_back(report, report.whole_start[which])) rest_whole_judging(report, i);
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
    std::uint64_t start = report.whole_start[sure];
    std::uint64_t low = std::max(report.whole_from, start > start_reach + 2 ? start - start_reach - 2 : 0);
    Placement placement = place_shift(report, low, std::max(low, start > start_reach ? start - start_reach : 0),
                                      std::min(i, start + 4), i, report.offset, report.offset + offsets[sure]);
    // Where the aligner's place is not clearly the best, the scan that
    // weighs the places near the best one names the pair.
    std::uint64_t since = placement.found && placement.margin >= aligner_sure_margin
                              ? placement.pair
                              : shift_start(report, sure, start, i);
    if (!placement.found) since = doubled_place(report, report.offset, offsets[sure], since, report.whole_from, i);
    if (report.top_open) {
      // A shift found on the way began at the top when the pairs before
      // it, from the top, lean to its offset too.
      int d = start_widest(settings) + offsets[sure];
      report.top_open = false;
      float before = 0;
      if (top_sum_before(report, d, since, before) && before > settings.top_before &&
          before >= settings.top_before_rate * static_cast<float>(since) && report.top_sum_low[d] >= -settings.top_dip) {
        take_top_shift(report, d);
        return true;
      }
    }
    std::int64_t old_offset = report.offset;
    report.offset += offsets[sure];
    report.offset_since = since;
    record_finding(report, report.offset_since, old_offset, report.offset, placement,
                   places_that_fit(report, sure, report.whole_from, since, i, 0, place_margin),
                   places_that_fit(report, sure, report.whole_from, since, i, loose_place_zone, loose_place_margin));
    report.scored_from = report.scored_until = 0;  // the scores were at the old offset
    report.judging_whole = false;
    report.drop_sum = 0;
    report.quick_next = i + 1;  // the pairs after it are judged again at the new offset
    if (report.offset > most_offset || report.offset < -most_offset) report.stopped = true;
    return true;
  }
  report.idle_pairs =
      evidence || i < report.fall_from ? 0 : report.idle_pairs + 1;
  // A stretch that neither comes to a shift nor dies down in a window's
  // length ends too: the quick judging may call it again.
  if (!undecided && (report.idle_pairs > settings.idle || i - report.whole_from >= report_window / 2))
    report.judging_whole = false;
  return false;
}

// Weighs pair `i` of the first pairs of a fall; at the last of them, either
// the whole judging goes back to judge the stretch or the fall is let go.
void check_fall(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  bool scored = score_whole(report, i);
  if (scored) {
    const JudgedPair& judged = report.history[i & window_mask];
    for (int which = 0; which < 2; ++which)
      report.check_sum[which] += whole_gain(settings, judged, which);
  }
  if (scored && i + 1 < report.check_end) return;
  report.checking = false;
  if (*std::max_element(std::begin(report.check_sum), std::end(report.check_sum)) >= settings.check_bar) {
    std::uint64_t from = report.drop_start > settings.back ? report.drop_start - settings.back : 0;
    start_whole_judging(report, from);
  } else {
    report.judging_whole = false;
    let_fall_go(report, i);
  }
}

// Judges pairs by the whole signatures as far as their texts have come; all
// the rest when `last`.
void judge_whole_pairs(PairReport& report, bool last) {
  while (report.judging_whole && !report.stopped && report.whole_next < report.original.count) {
    std::int64_t ahead = static_cast<std::int64_t>(report.whole_next) + report.offset + 2;
    if (!last && (ahead >= static_cast<std::int64_t>(report.translation.count) ||
                  report.whole_next + 1 >= report.original.count))
      return;
    std::uint64_t i = report.whole_next++;
    if (report.checking) {
      check_fall(report, i);
      continue;
    }
    if (judge_whole(report, i)) continue;
    // The pairs judged again before the fall must have matched, or there
    // is nothing to look for (unless the stretch began again further back).
    if (report.whole_next == i + 1 &&
        i + 1 == std::min(report.whole_from + pairs_before_checked, report.drop_start) &&
        i + 1 >= report.whole_from + 4) {
      float lead = lead_before(report, i + 1);
      if (lead < report.settings.matched_lead) {
        rest_whole_judging(report, i);
      } else if (lead >= report.settings.matched_lead + 2) {
        // Pairs that clearly match: any rest to come is shorter again.
        report.quiet = std::max(report.settings.quiet, report.quiet / 2);
      }
    }
  }
}

// The whole scores of up to most_start_pairs pairs at each offset weighed
// from the current one: [d][k] is pair first + k's at offset d - widest.
using OffsetScores = float[2 * 8 + 1][most_start_pairs];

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
  record_finding(report, first + best_from, base, best_offset);
  report.offset = best_offset;
  report.offset_since = first + best_from;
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
  report.top_sum[d] += std::clamp(scores[d] - scores[widest], -settings.whole_clip, settings.whole_clip);
  report.top_lead[d] += scores[d] - other;
  if (report.top_sum[d] < report.top_sum_low[d]) {
    report.top_sum_low[d] = report.top_sum[d];
    report.top_low_at[d] = k;
  }
  report.top_history[k & window_mask][d] = report.top_sum[d];
  report.top_lead_low[d] = std::min(report.top_lead_low[d], report.top_lead[d]);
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
  for (auto& sums : report.top_history) std::fill(std::begin(sums), std::end(sums), 0.0f);
  for (int d = 0; d <= 2 * widest; ++d) {
    report.top_sum[d] = report.top_lead[d] = report.top_sum_low[d] = report.top_lead_low[d] = 0;
    report.top_low_at[d] = 0;
    if (d == widest) continue;
    std::uint64_t from = shift_place(settings, as_written, scores[d], pairs, latest);
    if (!fill_finding(report, report.top_findings[d], from, report.offset, report.offset + d - widest))
      return;
    report.top_from[d] = from;
    for (std::uint64_t k = from; k < pairs; ++k) {
      float pair[2 * 8 + 1];
      for (int e = 0; e <= 2 * widest; ++e) pair[e] = scores[e][k];
      add_to_top(report, k, d, pair);
    }
  }
  report.top_open = true;
  report.top_next = report.top_units = pairs;
}

// Whether the evidence from the top for offset number `d` makes its shift
// sure.
bool top_shift_sure(const PairReport& report, int d) {
  const ReportSettings& settings = report.settings;
  // The evidence was lowest well after the top: the shift began there.
  if (report.top_sum_low[d] < -settings.top_late_dip &&
      report.top_low_at[d] > report.top_from[d] + settings.start_again_from)
    return false;
  float pairs = static_cast<float>(report.top_next - report.top_from[d]);  // weighed for the offset
  // Pairs that match the new offset better than any other, from the top.
  if (report.top_lead_low[d] >= -settings.top_dip && report.top_lead[d] > settings.top_lead_sure &&
      report.top_lead[d] >= settings.top_lead_rate * pairs)
    return true;
  // Or evidence for it over the pairs as written, where texts alike match
  // other offsets about as well.
  return report.top_sum_low[d] >= -settings.top_dip && report.top_sum[d] > settings.top_sure &&
         report.top_sum[d] >= settings.top_rate * pairs && report.top_lead[d] >= settings.top_lead_least * pairs;
}

// Weighs the pairs from the top at each offset as far as their texts have
// come (all the rest when `last`), while the start is open.
void watch_top(PairReport& report, bool last) {
  const ReportSettings& settings = report.settings;
  int widest = start_widest(settings);
  while (report.top_open && report.top_next < report.original.count) {
    std::uint64_t i = report.top_next;
    std::int64_t first_j = static_cast<std::int64_t>(i) + report.offset - widest;
    if (!last && (i + 1 >= report.original.count ||
                  first_j + 2 * widest + 1 >= static_cast<std::int64_t>(report.translation.count)))
      return;
    float scores[2 * 8 + 1];
    for (int d = 0; d <= 2 * widest; ++d) {
      std::int64_t j = first_j + d;
      scores[d] = std::max(j < 0 ? settings.unmatched : whole_score(report, static_cast<std::int64_t>(i), j),
                           settings.unmatched);
    }
    ++report.top_next;
    int sure = -1;
    float nearest = -1e30f;
    for (int d = 0; d <= 2 * widest; ++d) {
      if (d == widest) continue;
      add_to_top(report, i, d, scores);
      nearest = std::max(nearest, report.top_sum[d]);
      if (top_shift_sure(report, d) && (sure < 0 || report.top_sum[d] > report.top_sum[sure])) sure = d;
    }
    if (sure >= 0) {
      take_top_shift(report, sure);
      return;
    }
    // Long texts cost the more to weigh: a pair counts as it does in the
    // whole judging's budget.
    const ReportText* original = held(report.original, static_cast<std::int64_t>(i));
    const ReportText* translation = held(report.translation, first_j + widest);
    report.top_units += static_cast<std::uint64_t>(
        pair_units(original != nullptr ? original->size : 0, translation != nullptr ? translation->size : 0));
    if (nearest < -settings.top_sure || report.top_units >= settings.top_most) report.top_open = false;
  }
}

// Pairs the quick judging takes at a time; the usual score and the length
// ratio are those of the last block, or of all the pairs so far at the start.
constexpr std::uint64_t quick_block = 64;

// Takes the first pairs' own length ratio for the file's, before any of
// them is judged: translations into another script may be twice as long in
// bytes or more.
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

// Judges the first pairs, once their texts and those of the offsets weighed
// have come, or when there are no more, before anything is taken for right.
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
  if (found) report.quick_next = report.offset_since;
  else open_top_watch(report, std::max(pairs, again));
}

// Judges the last pairs, which the judging as they stream by cannot weigh
// long enough: a shift among them has only a few pairs after it. The bar is
// lower when one side has texts left over, which says that a shift happened.
void judge_end(PairReport& report, bool one_side_left) {
  const ReportSettings& settings = report.settings;
  std::uint64_t end = report.original.count;
  std::uint64_t first =
      std::max(report.offset_since, end > settings.end_pairs ? end - settings.end_pairs : 0);
  first = std::max(first, report.original.bytes_from + 1);
  // The pairs before the window matched already: the bar for matching at
  // the new offset is that of a shift found on the way.
  judge_window(report, first, end, 2, one_side_left ? settings.end_sure_left : settings.end_sure,
               settings.matched_lead);
}

// Samples the pairs whose translations near them have all come: how well
// each matches the best of them, and whether clearly.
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
  return score_by(report, original, translation, feature_far_odds);
}

// The best far score of `original` with the translations `from` to `to`,
// all signed.
float best_far_score(PairReport& report, const SampledText& original, std::int64_t from, std::int64_t to) {
  float best = -1e30f;
  for (std::int64_t j = from; j <= to; ++j)
    best = std::max(best, far_score(report, original, *signed_text(report.translation, j)));
  return best;
}

void take_samples(PairReport& report) {
  int widest = start_widest(report.settings);
  while (report.next_sample < std::min(report.original.count, sample_limit) &&
         static_cast<std::int64_t>(report.next_sample) + report.offset + widest + 1 <
             static_cast<std::int64_t>(report.translation.count)) {
    std::int64_t i = static_cast<std::int64_t>(report.next_sample);
    std::int64_t from = std::max<std::int64_t>(i + report.offset - widest, 0), to = i + report.offset + widest;
    const ReportText* sampled_original = held(report.original, i);
    const ReportText* as_written = held(report.translation, i + report.offset);
    // Among the dense samples, a pair of long texts counts as it does in the
    // whole judging's budget (one, and one more for each bytes_per_unit), so
    // that long texts are not all signed.
    std::int64_t units = sampled_original != nullptr && as_written != nullptr
                             ? pair_units(sampled_original->size, as_written->size)
                             : 1;
    report.next_sample += report.next_sample < dense_samples ? static_cast<std::uint64_t>(units) : sample_stride;
    bool whole = sampled_original != nullptr;
    for (std::int64_t j = from; j <= to && whole; ++j) whole = held(report.translation, j) != nullptr;
    if (!whole) continue;
    // The contrast: this original against the translations near it, less an
    // earlier sample's original against the same translations.
    const ReportText& text = *signed_text(report.original, i);
    SampledText sampled{text.quick, text.whole, text.next_likeness, text.previous_likeness};
    SampledText& earlier = report.sampled[report.samples++ % stretch_samples];
    if (report.samples > stretch_samples) {
      float contrast = best_far_score(report, sampled, from, to) - best_far_score(report, earlier, from, to);
      contrast = std::clamp(contrast, -report.settings.contrast_clip, report.settings.contrast_clip);
      report.contrast_sum += contrast;
      report.contrast_squares += contrast * contrast;
      ++report.contrasts;
      report.name_like += looks_like_a_name(report.settings, text);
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
    report.matched_at[report.stretch_samples_taken++ % stretch_samples] = at;
    if (at != not_matched &&
        static_cast<std::uint64_t>(std::count(std::begin(report.matched_at), std::end(report.matched_at), at)) >=
            report.settings.matched_stretch)
      report.stretch_matched = true;
  }
}

// While the whole judging rests, one pair in this many is scored.
constexpr std::uint64_t resting_stride = 8;

// Takes the quick scores and length steps of `samples` of `pairs` pairs,
// summed, into the block's sums, and moves the usual score and ratio on at
// the end of a block (the usual score at each call, before the first block
// ends).
void count_quick(PairReport& report, int scores, int steps, std::uint64_t pairs, int samples) {
  report.block_scores += scores;
  report.block_steps += steps;
  report.block_samples += samples;
  report.pairs_seen += pairs;
  std::uint64_t in_block = report.pairs_seen % quick_block;
  if (report.block_samples > 0 && (in_block == 0 || report.pairs_seen < quick_block))
    report.usual = report.block_scores / report.block_samples;
  if (in_block == 0) {
    if (report.block_samples > 0) report.mean_step = report.block_steps / report.block_samples;
    report.block_scores = report.block_steps = report.block_samples = 0;
  }
}

// Judges the fall of a pair scoring `score` below the usual score; true
// when the falls summed since they began call the whole judging.
bool judge_fall(PairReport& report, std::uint64_t i, int score) {
  const QuickLimits& limits = report.quick_limits;
  int fall = std::min(std::max(report.usual - limits.margin - score, -limits.clip), limits.clip);
  if (report.drop_sum == 0 && fall > 0) report.drop_start = i;
  report.drop_sum = std::max(0, report.drop_sum + fall);
  return report.drop_sum > limits.trigger && i >= report.quiet_until && i >= report.fall_checked_until;
}

// The quick signature of text `index` of the side, the quick way while it is
// in the batch; false when the text is not held.
bool quick_of(ReportSide& side, std::int64_t index, QuickSignature& quick) {
  if (in_batch(side, index)) {
    quick = rough_quick_signature(side.batch[static_cast<std::uint64_t>(index) - side.batch_from].text);
    return true;
  }
  ReportText* text = held(side, index);
  if (text != nullptr) quick = quick_of_text(*text);
  return text != nullptr;
}

// Whether the quick scores of the pairs from where a fall began lean, at
// the least, towards a neighbour's translation: most falls are a pair or
// two that score low at every offset, among pairs that match as written.
// True too when their texts have not all come, for the whole judging to
// tell.
bool fall_leans_away(PairReport& report) {
  const ReportSettings& settings = report.settings;
  std::uint64_t pairs = std::min<std::uint64_t>(settings.quick_check, most_quick_check);
  std::int64_t first = static_cast<std::int64_t>(report.drop_start);
  if (report.drop_start + pairs > report.original.count ||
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
  const QuickLimits& limits = report.quick_limits;
  int gain[2] = {};
  for (std::uint64_t k = 0; k < pairs; ++k) {
    auto score = [&](const QuickSignature& translation) {
      int step = translation.log_length - originals[k].log_length;
      return quick_odds.score(originals[k], translation, step - report.mean_step);
    };
    int here = score(translations[k + 1]);
    for (int which = 0; which < 2; ++which)
      gain[which] += std::clamp(score(translations[k + 1 + offsets[which]]) - here,
                                -limits.clip, limits.clip);
  }
  return std::max(gain[0], gain[1]) >= limits.check_bar;
}

// The whole judging, called by a fall that began at `drop_start`, first
// weighs the pairs from there; only when they look shifted does it judge
// from some way before it. Most falls are a few odd pairs: those the quick
// scores at the neighbouring offsets already tell are let go.
void call_whole_judging(PairReport& report, std::uint64_t i) {
  // The whole judging may have had its share of the pairs lately (a stretch
  // it judges may take the budget below nothing: the pairs after make it
  // good). Then only a fall that goes on and on, as a shift's does, may
  // borrow as much again; the rest wait, their evidence still summed from
  // where they began, and most die down.
  const ReportSettings& settings = report.settings;
  bool strong = report.drop_sum > report.quick_limits.strong_trigger;
  if (report.whole_budget <= (strong ? -budget_saved(settings) : 0)) {
    ++report.falls_over_budget;
    return;
  }
  if (!fall_leans_away(report)) {
    ++report.falls_let_go_quickly;
    let_fall_go(report, i);
    report.fall_checked_until = report.drop_start + settings.quick_check;
    return;
  }
  start_whole_judging(report, report.drop_start);
  report.reached_back = 0;
  report.checking = true;
  report.fall_from = report.whole_from;
  report.check_end = report.whole_from + report.settings.check;
  std::fill(std::begin(report.check_sum), std::end(report.check_sum), 0.0f);
}


// Judges `count` pairs from pair `first`, of one block, whose texts are in
// the batch (`originals`, `translations`): their quick scores, their falls
// against the last block's usual score, and their count; yields how many it
// judged: fewer when a fall called the whole judging. The same as
// judge_fall pair by pair, in locals.
std::uint64_t judge_block_quickly(PairReport& report, std::uint64_t first, const KeptLine* originals,
                                  const KeptLine* translations, std::uint64_t count) {
  const QuickLimits& limits = report.quick_limits;
  int floor = report.usual - limits.margin, mean_step = report.mean_step;
  int drop_sum = report.drop_sum;
  std::uint64_t drop_start = report.drop_start;
  std::uint64_t callable_from = std::max(report.quiet_until, report.fall_checked_until);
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
    report.drop_sum = drop_sum;
    report.drop_start = drop_start;
    count_quick(report, score_sum, step_sum, k + 1 - counted, static_cast<int>(k + 1 - counted));
    add_to_budget(report, units);
    score_sum = step_sum = 0;
    units = 0;
    counted = k + 1;
    call_whole_judging(report, first + k);
    if (report.judging_whole) return k + 1;
    drop_sum = report.drop_sum;
    callable_from = std::max(report.quiet_until, report.fall_checked_until);
  }
  report.drop_sum = drop_sum;
  report.drop_start = drop_start;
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
  count = std::min(count, quick_block - report.pairs_seen % quick_block);
  bool starting = report.pairs_seen < quick_block;
  if (first + count <= report.quiet_until) {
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
  while (judged < count && !report.judging_whole) {
    std::uint64_t k = judged++;
    QuickSignature original = rough_quick_signature(originals[k].text);
    QuickSignature translation = rough_quick_signature(translations[k].text);
    int step = translation.log_length - original.log_length;
    int score = quick_odds.score(original, translation, step - report.mean_step);
    bool called = report.pairs_seen >= 8 && judge_fall(report, first + k, score);
    count_quick(report, score, step, 1, 1);
    add_to_budget(report, pair_units(originals[k].text.size(), translations[k].text.size()));
    if (called) call_whole_judging(report, first + k);
  }
  return judged;
}

// Judges pairs quickly as far as their translation texts have come. Pairs
// whose texts are both in the batch take the fast way.
void judge_quickly(PairReport& report) {
  ReportSide &original = report.original, &translation = report.translation;
  while (!report.stopped && report.quick_next < original.count) {
    std::uint64_t i = report.quick_next;
    std::int64_t j = static_cast<std::int64_t>(i) + report.offset;
    if (j >= static_cast<std::int64_t>(translation.count)) return;  // its translation has not come yet
    if (!report.judging_whole && in_batch(original, static_cast<std::int64_t>(i)) &&
        in_batch(translation, j)) {
      std::uint64_t end = static_cast<std::uint64_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(original.count),
                                 static_cast<std::int64_t>(translation.count) - report.offset));
      report.quick_next += judge_in_batch(
          report, i, original.batch + (i - original.batch_from),
          translation.batch + (static_cast<std::uint64_t>(j) - translation.batch_from), end - i);
    } else {
      ReportText* o = held(original, static_cast<std::int64_t>(i));
      ReportText* t = held(translation, j);
      ++report.quick_next;
      if (o != nullptr && t != nullptr) {
        const QuickSignature &o_quick = quick_of_text(*o), &t_quick = quick_of_text(*t);
        int step = t_quick.log_length - o_quick.log_length;
        int score = quick_odds.score(o_quick, t_quick, step - report.mean_step);
        bool called = judge_fall(report, i, score);
        count_quick(report, score, step, 1, 1);
        add_to_budget(report, pair_units(o->size, t->size));
        if (called && !report.judging_whole) call_whole_judging(report, i);
      }
    }
    // It judges as far as it can; a shift it finds sends the quick judging
    // back to the pair after it.
    if (report.judging_whole) judge_whole_pairs(report, false);
  }
}

// Keeps the bytes of the texts a later batch may still look at, texts from
// `from` on, in the side's own memory.
void keep_bytes(ReportSide& side, std::int64_t from) {
  std::uint64_t start = static_cast<std::uint64_t>(std::max<std::int64_t>(from, 0));
  start = std::max({start, side.bytes_from, side.count > report_window ? side.count - report_window : 0});
  ReportText* kept[report_window];
  std::size_t texts = 0;  // at most report_window, of feature_bytes at most: they fit kept_bytes_room
  for (std::uint64_t index = start; index < side.count; ++index) {
    ReportText* text = held(side, static_cast<std::int64_t>(index));
    if (text == nullptr) continue;
    kept[texts++] = text;
  }
  char* at = side.copies[1 - side.copies_in_use];
  for (std::size_t k = 0; k < texts; ++k) {
    std::memcpy(at, kept[k]->data, kept[k]->size);
    kept[k]->data = at;
    at += kept[k]->size;
  }
  side.copies_in_use = 1 - side.copies_in_use;
  side.bytes_from = start;
  side.batch = nullptr;
  side.batch_from = side.count;
}

}  // namespace

void PairReportDeleter::operator()(PairReport* report) const {
  if (report == nullptr) return;
  std::free(report->kept_memory);
  report->~PairReport();
  std::free(report);
}

PairReportPointer create_pair_report(const ReportSettings& settings) {
  // From malloc, which says when it has no memory, rather than from new.
  void* memory = std::malloc(sizeof(PairReport));
  if (memory == nullptr) return PairReportPointer();
  PairReportPointer report(new (memory) PairReport);
  report->settings = settings;
  // malloc leaves the pages untouched, so that they count only once used.
  report->kept_memory = static_cast<char*>(std::malloc(4 * kept_bytes_room));
  if (report->kept_memory == nullptr) return PairReportPointer();
  char* room = report->kept_memory;
  for (ReportSide* side : {&report->original, &report->translation})
    for (char*& copies : side->copies) {
      copies = room;
      room += kept_bytes_room;
    }
  return report;
}

LineStretch shift_reach(const PairReport& report, const Finding& finding, bool lost, std::uint64_t texts) {
  bool original = lost == finding.lost_on_original;
  const ReportSide& side = original ? report.original : report.translation;
  std::int64_t at = static_cast<std::int64_t>(finding.pair) + (original ? 0 : finding.old_offset);
  std::int64_t reach = static_cast<std::int64_t>(texts);
  LineStretch stretch;
  // The furthest texts whose lines are known, on either side of the place.
  for (std::int64_t k = reach; k > 0 && stretch.after == 0; --k) stretch.after = line_of(side, at - k);
  for (std::int64_t k = reach; k >= 0 && stretch.before == UINT64_MAX; --k)
    if (std::uint64_t line = line_of(side, at + k)) stretch.before = line;
  return stretch;
}

bool move_shift(PairReport& report, std::size_t index, std::uint64_t line, bool loosely) {
  Finding& finding = report.findings[index];
  const ReportSide& lost = finding.lost_on_original ? report.original : report.translation;
  std::int64_t shift = finding.lost_on_original ? 0 : finding.old_offset;
  std::uint64_t low = index > 0 ? report.findings[index - 1].pair + 1 : 1;
  std::uint64_t high = index + 1 < report.finding_count ? report.findings[index + 1].pair : UINT64_MAX;
  std::uint64_t from = finding.pair > passed_over_reach ? finding.pair - passed_over_reach : 0;
  std::uint64_t places = loosely ? finding.places_that_fit_loosely : finding.places_that_fit;
  for (std::uint64_t p = std::max(from, low); p <= finding.pair + passed_over_reach && p < high; ++p) {
    if (!(places >> (p + passed_over_reach - finding.pair) & 1)) continue;
    std::int64_t at = static_cast<std::int64_t>(p) + shift;
    std::uint64_t after = line_of(lost, at - 1), next = line_of(lost, at);
    if (after != 0 && after < line && line < next) {
      Finding moved;
      if (!fill_finding(report, moved, p, finding.old_offset, finding.offset)) return false;
      moved.places_that_fit = moved.places_that_fit_loosely = 0;  // moved once, for good
      finding = moved;
      return true;
    }
  }
  return false;
}

void add_pairs(PairReport& report, const KeptLine* originals, const KeptLine* translations,
               std::size_t count) {
  if (report.original.count == 0) {
    report.quick_limits = quick_limits_of(report.settings);
    report.quiet = report.false_fall_quiet = report.settings.quiet;
    std::fill(std::begin(report.matched_at), std::end(report.matched_at), not_matched);
    report.whole_budget = budget_saved(report.settings);
  }
  for (auto [side, batch] : {std::pair{&report.original, originals}, {&report.translation, translations}}) {
    side->batch = batch;
    side->batch_from = side->count;
    side->count += count;
  }
  if (!report.started) judge_start(report, false);
  watch_top(report, false);
  if (report.started) judge_quickly(report);
  take_samples(report);
  // The earliest pair a later judging may look at: the next to judge quickly
  // or whole, or `back` before where a fall began that may yet call the
  // whole judging; and the texts before them, for their likeness.
  // A fall early in the next batch looks back at the last pairs of this one,
  // unless the whole judging rests for longer than a fall just after the rest
  // looks back (`back`, and the texts before for their likeness).
  std::uint64_t look_back = report.quick_next + report.settings.back + pairs_before_checked >= report.quiet_until
                                ? pairs_before_checked
                                : 1;
  std::uint64_t from = report.quick_next > look_back ? report.quick_next - look_back : 0;
  if (report.judging_whole) from = std::min(from, report.whole_next);
  if (report.drop_sum > 0 && report.quick_next >= report.quiet_until)
    from = std::min(from,
                    report.drop_start > report.settings.back ? report.drop_start - report.settings.back : 0);
  std::int64_t translation_from = static_cast<std::int64_t>(from) + std::min<std::int64_t>(report.offset, 0) - 3;
  if (report.top_open) {
    from = std::min(from, report.top_next);
    translation_from = std::min(translation_from, static_cast<std::int64_t>(report.top_next) + report.offset -
                                                      start_widest(report.settings) - 1);
  }
  keep_bytes(report.original, static_cast<std::int64_t>(from) - 1);
  keep_bytes(report.translation, translation_from);
}

QuickLimits quick_limits_of(const ReportSettings& settings) {
  return QuickLimits{fixed(settings.drop_margin), fixed(settings.quick_clip), fixed(settings.quick_trigger),
                     fixed(settings.quick_check_bar), fixed(settings.strong_trigger)};
}

void finish_report(PairReport& report, bool one_side_left) {
  if (!report.started) judge_start(report, true);
  watch_top(report, true);
  report.top_open = false;
  judge_quickly(report);
  judge_whole_pairs(report, true);
  if (!report.stopped) judge_end(report, one_side_left);
  const ReportSettings& settings = report.settings;
  // The contrasts' mean, and its standard error.
  float weighed = static_cast<float>(report.contrasts);
  float mean = weighed > 0 ? report.contrast_sum / weighed : 0;
  float variance = weighed > 1 ? (report.contrast_squares - weighed * mean * mean) / (weighed - 1) : 0;
  float error = weighed > 0 ? std::sqrt(std::max(variance, 0.0f) / weighed) : 0;
  // The more of the originals look like names, the less right pairs stand
  // out: the bar falls with their share, and at half nothing is said.
  float names = weighed > 0 ? static_cast<float>(report.name_like) / weighed : 0;
  report.unrelated = report.contrasts >= settings.least_samples && names < 0.5f &&
                     mean + settings.contrast_spread * error < settings.unrelated_below * (1 - names) &&
                     !report.stretch_matched;
}

}  // namespace linemend
