// The pairing report's judging. The quick judging takes pair i as soon as its
// translation text has come; the whole judging, once the translation texts
// up to i + offset + 3 have come, so that every offset it weighs has its text
// and that text's next neighbour.
#include "pair_report.h"

#include <algorithm>
#include <cstring>

namespace linemend {

namespace {

// The log odds of each feature's class, for a true pair over a text and a
// neighbour's translation, measured on real translation catalogs.
#include "match_odds.inc"

constexpr std::uint64_t window_mask = report_window - 1;
constexpr int offsets[4] = {-2, -1, 1, 2};  // the whole judging's offsets from the current one
constexpr std::int64_t most_offset = 64;    // further than this, the texts held cannot tell

// The quick features' odds by the parts of two quick signatures, and the
// length odds by the length step itself, within the steps they tell apart.
constexpr int widest_step = 13 * length_step_units;
struct QuickOdds {
  float end[end_classes][end_classes];
  float marks[8];
  float length[2 * widest_step + 1];
  QuickOdds() {
    for (int o = 0; o < end_classes; ++o)
      for (int t = 0; t < end_classes; ++t) end[o][t] = feature_odds[feature_end][end_agreement(o, t)];
    for (int m = 0; m < 8; ++m) marks[m] = feature_odds[feature_spaces][m];
    for (int step = -widest_step; step <= widest_step; ++step)
      length[step + widest_step] = feature_odds[feature_length][length_class(step)];
  }
};
const QuickOdds quick_odds;

float quick_score(const QuickSignature& original, const QuickSignature& translation, int mean_step) {
  int step = std::clamp(translation.log_length - original.log_length - mean_step, -widest_step, widest_step);
  return quick_odds.length[step + widest_step] + quick_odds.end[original.end][translation.end] +
         quick_odds.marks[(original.marks ^ translation.marks) & 7];
}

bool in_batch(const ReportSide& side, std::int64_t index) {
  return index >= static_cast<std::int64_t>(side.batch_from) && index < static_cast<std::int64_t>(side.count);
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
      text.quick = quick_signature(line.text);
      text.signed_whole = false;
    }
    return &text;
  }
  return text.index == at && at >= side.bytes_from ? &text : nullptr;
}

std::string_view bytes_of(const ReportText* text) {
  return text == nullptr ? std::string_view() : std::string_view(text->data, text->size);
}

// Text `index` with its whole signature worked out; nullptr when not held.
ReportText* signed_text(ReportSide& side, std::int64_t index) {
  ReportText* text = held(side, index);
  if (text != nullptr && !text->signed_whole) {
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

float whole_score(PairReport& report, std::int64_t i, std::int64_t j) {
  const ReportText* original = signed_text(report.original, i);
  const ReportText* translation = signed_text(report.translation, j);
  if (original == nullptr || translation == nullptr) return missing_score;
  int classes[feature_count];
  feature_classes(original->quick, original->whole, original->next_likeness, original->previous_likeness,
                  translation->quick, translation->whole, translation->next_likeness,
                  translation->previous_likeness,
                  translation->quick.log_length - original->quick.log_length - report.mean_step, classes);
  float score = 0;
  for (int feature = 0; feature < feature_count; ++feature) score += feature_odds[feature][classes[feature]];
  return score;
}

void start_whole_judging(PairReport& report, std::uint64_t from) {
  report.judging_whole = true;
  report.whole_next = report.whole_from = from;
  std::fill(std::begin(report.whole_sum), std::end(report.whole_sum), 0.0f);
  report.idle_pairs = 0;
}

// Records a finding: the pairs change at pair `pair`, to `offset` from
// `old_offset`.
void record_finding(PairReport& report, std::uint64_t pair, std::int64_t old_offset, std::int64_t offset) {
  bool shift = offset != 0;
  if (shift) ++report.shifts_found;
  if (report.shifts_found > most_shift_findings) return;
  std::int64_t at = static_cast<std::int64_t>(pair);
  const ReportText* original = held(report.original, at);
  const ReportText* translation = held(report.translation, at);
  if (original == nullptr || translation == nullptr)
    return;  // cannot happen: pairs are held near their judging
  Finding& finding = report.findings[report.finding_count++];
  finding.kind = shift ? FindingKind::shift : FindingKind::aligned_again;
  finding.original_line = original->line;
  finding.translation_line = translation->line;
  // A text lost on the translation side makes the originals match earlier
  // translations; one lost on the original side (or gained on the other),
  // later ones. Where it was lost, a passed-over text may say why.
  finding.lost_on_original = offset > old_offset;
  ReportSide& lost = finding.lost_on_original ? report.original : report.translation;
  std::int64_t lost_at = at + (finding.lost_on_original ? 0 : old_offset);
  const ReportText* after = held(lost, lost_at - 3);
  const ReportText* before = held(lost, lost_at + 2);
  finding.look_after = after != nullptr ? after->line : 0;
  finding.look_before = before != nullptr ? before->line : UINT64_MAX;
}

// Where the shift to offset number `which` that began near `start` begins:
// the first pair of those after which the pairs match at the new offset, a
// pair or two between them matching on neither, that fits the scores best.
std::uint64_t shift_start(const PairReport& report, int which, std::uint64_t start, std::uint64_t last) {
  std::uint64_t low = std::max(report.whole_from, start > 8 ? start - 8 : 0);
  auto as_written = [&](std::uint64_t k) { return report.history[k & window_mask].as_written; };
  auto other = [&](std::uint64_t k) { return report.history[k & window_mask].other[which]; };
  float best = -1e30f;
  std::uint64_t found = start;
  std::uint64_t first = std::max(low, start > 6 ? start - 6 : 0), end = std::min(last, start + 4);
  for (std::uint64_t r = first; r <= end; ++r) {
    for (std::uint64_t unmatched = 0; unmatched <= 2 && r + unmatched <= last + 1; ++unmatched) {
      float fit = 0;
      for (std::uint64_t k = low; k < r; ++k) fit += as_written(k);
      fit += static_cast<float>(unmatched) * report.settings.unmatched;
      for (std::uint64_t k = r + unmatched; k <= last; ++k) fit += other(k);
      if (fit > best + 1e-6f) {
        best = fit;
        found = r;
      }
    }
  }
  return found;
}

// Judges pair `i` by the whole signatures; true when a shift was found.
bool judge_whole(PairReport& report, std::uint64_t i) {
  const ReportSettings& settings = report.settings;
  std::int64_t j = static_cast<std::int64_t>(i) + report.offset;
  JudgedPair& judged = report.history[i & window_mask];
  judged = JudgedPair();
  if (held(report.translation, j) == nullptr)
    return false;  // no partner to weigh (the last pairs of a shifted run)
  judged.as_written = whole_score(report, static_cast<std::int64_t>(i), j);
  bool evidence = false;
  int sure = -1;
  for (int which = 0; which < 4; ++which) {
    judged.other[which] = whole_score(report, static_cast<std::int64_t>(i), j + offsets[which]);
    float gain = std::clamp(judged.other[which] - judged.as_written - settings.whole_margin,
                            -settings.whole_clip, settings.whole_clip);
    if (report.whole_sum[which] == 0 && gain > 0) report.whole_start[which] = i;
    report.whole_sum[which] = std::max(0.0f, report.whole_sum[which] + gain);
    evidence = evidence || report.whole_sum[which] > 0;
    if (report.whole_sum[which] > settings.sure &&
        (sure < 0 || report.whole_sum[which] > report.whole_sum[sure]))
      sure = which;
  }
  if (sure >= 0) {
    std::int64_t old_offset = report.offset;
    report.offset += offsets[sure];
    report.offset_since = shift_start(report, sure, report.whole_start[sure], i);
    record_finding(report, report.offset_since, old_offset, report.offset);
    report.judging_whole = false;
    report.drop_sum = 0;
    report.quick_next = i + 1;  // the pairs after it are judged again at the new offset
    if (report.offset > most_offset || report.offset < -most_offset) report.stopped = true;
    return true;
  }
  report.idle_pairs = evidence || report.drop_sum > settings.quick_trigger / 2 ? 0 : report.idle_pairs + 1;
  if (report.idle_pairs > settings.idle) report.judging_whole = false;
  return false;
}

// Judges pairs by the whole signatures as far as their texts have come; all
// the rest when `last`.
void judge_whole_pairs(PairReport& report, bool last) {
  while (report.judging_whole && !report.stopped && report.whole_next < report.original.count) {
    std::int64_t ahead = static_cast<std::int64_t>(report.whole_next) + report.offset + 3;
    if (!last && (ahead >= static_cast<std::int64_t>(report.translation.count) ||
                  report.whole_next + 1 >= report.original.count))
      return;
    judge_whole(report, report.whole_next++);
  }
}

// One quick judgement: the pair's score against what its pairs usually
// score. The pairs' usual score and their length ratio follow the last 64
// pairs (all of them, at the start).
struct QuickJudging {
  int mean_step;
  float usual, drop_sum, usual_at_drop;
  std::uint64_t drop_start, pairs_seen;
  const ReportSettings& settings;

  explicit QuickJudging(const PairReport& report)
      : mean_step(report.mean_step),
        usual(report.usual),
        drop_sum(report.drop_sum),
        usual_at_drop(report.usual_at_drop),
        drop_start(report.drop_start),
        pairs_seen(report.pairs_seen),
        settings(report.settings) {}

  void store(PairReport& report) const {
    report.mean_step = mean_step;
    report.usual = usual;
    report.drop_sum = drop_sum;
    report.usual_at_drop = usual_at_drop;
    report.drop_start = drop_start;
    report.pairs_seen = pairs_seen;
  }

  // Judges pair `i`; true when the fall it shows calls the whole judging.
  bool judge(std::uint64_t i, const QuickSignature& original, const QuickSignature& translation) {
    float score = quick_score(original, translation, mean_step);
    float fall = std::clamp(usual - settings.drop_margin - score, -settings.quick_clip, settings.quick_clip);
    if (drop_sum == 0 && fall > 0) {
      drop_start = i;
      usual_at_drop = usual;
    }
    drop_sum = std::max(0.0f, drop_sum + fall);
    int step = translation.log_length - original.log_length;
    if (pairs_seen >= 64) {
      mean_step += (step - mean_step) / 64;
      usual += (score - usual) * (1.0f / 64);
    } else {
      ++pairs_seen;
      mean_step += (step - mean_step) / static_cast<int>(pairs_seen);
      usual += (score - usual) / static_cast<float>(pairs_seen);
    }
    return drop_sum > settings.quick_trigger && usual_at_drop > settings.aligned;
  }
};

// The whole judging, called by a fall that began at `drop_start`, judges
// from some way before it.
void call_whole_judging(PairReport& report) {
  std::uint64_t from =
      report.drop_start > report.settings.back ? report.drop_start - report.settings.back : 0;
  start_whole_judging(report, std::max({from, report.original.bytes_from + 1, report.offset_since}));
}

// Judges pairs quickly as far as their translation texts have come. Pairs
// whose texts are both in the batch take the fast way.
void judge_quickly(PairReport& report) {
  ReportSide &original = report.original, &translation = report.translation;
  while (!report.stopped && report.quick_next < original.count) {
    std::uint64_t i = report.quick_next;
    std::int64_t j = static_cast<std::int64_t>(i) + report.offset;
    if (j >= static_cast<std::int64_t>(translation.count)) return;  // its translation has not come yet
    QuickJudging judging(report);
    bool called = false;
    if (!report.judging_whole && in_batch(original, static_cast<std::int64_t>(i)) &&
        in_batch(translation, j)) {
      // The fast way, to the end of the batch or to a fall.
      std::uint64_t end =
          std::min<std::int64_t>(static_cast<std::int64_t>(original.count),
                                 static_cast<std::int64_t>(translation.count) - report.offset);
      const KeptLine* originals = original.batch + (i - original.batch_from);
      const KeptLine* translations =
          translation.batch + (static_cast<std::uint64_t>(j) - translation.batch_from);
      std::uint64_t pairs = end - i, k = 0;
      while (k < pairs && !called) {
        called =
            judging.judge(i + k, quick_signature(originals[k].text), quick_signature(translations[k].text));
        ++k;
      }
      i += k;
    } else {
      const ReportText* o = held(original, static_cast<std::int64_t>(i));
      const ReportText* t = held(translation, j);
      if (o != nullptr && t != nullptr) called = judging.judge(i, o->quick, t->quick);
      ++i;
    }
    judging.store(report);
    report.quick_next = i;
    if (called && !report.judging_whole) call_whole_judging(report);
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
  std::vector<char>& copies = side.copies[1 - side.copies_in_use];
  std::size_t total = 0;
  for (std::uint64_t index = start; index < side.count; ++index) {
    ReportText* text = held(side, static_cast<std::int64_t>(index));
    if (text != nullptr) total += text->size;
  }
  copies.resize(total + 1);
  std::size_t used = 0;
  for (std::uint64_t index = start; index < side.count; ++index) {
    ReportText* text = held(side, static_cast<std::int64_t>(index));
    if (text == nullptr) continue;
    if (text->size > 0) std::memcpy(copies.data() + used, text->data, text->size);
    text->data = copies.data() + used;
    used += text->size;
  }
  side.copies_in_use = 1 - side.copies_in_use;
  side.bytes_from = start;
  side.batch = nullptr;
  side.batch_from = side.count;
}

}  // namespace

void add_pairs(PairReport& report, const KeptLine* originals, const KeptLine* translations,
               std::size_t count) {
  for (auto [side, batch] : {std::pair{&report.original, originals}, {&report.translation, translations}}) {
    side->batch = batch;
    side->batch_from = side->count;
    side->count += count;
  }
  judge_quickly(report);
  // The earliest pair a later judging may look at: the next to judge quickly
  // or whole, or `back` before where a fall began that may yet call the
  // whole judging; and the texts before them, for their likeness.
  std::uint64_t from = report.quick_next;
  if (report.judging_whole) from = std::min(from, report.whole_next);
  if (report.drop_sum > 0 && report.usual_at_drop > report.settings.aligned)
    from = std::min(from,
                    report.drop_start > report.settings.back ? report.drop_start - report.settings.back : 0);
  std::int64_t earliest = static_cast<std::int64_t>(from) - 1;
  keep_bytes(report.original, earliest);
  keep_bytes(report.translation, earliest + std::min<std::int64_t>(report.offset, 0) - 3);
}

void finish_report(PairReport& report) {
  judge_quickly(report);
  judge_whole_pairs(report, true);
}

}  // namespace linemend
