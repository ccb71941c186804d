// Filling, keeping and moving the findings.
#include "report/findings.h"

#include <algorithm>
#include <cassert>

#include "report/pair_report.h"

namespace linemend {

namespace {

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
  finding.margin = placement.margin;
  if (finding.pair == placement.pair) finding.places_unsure = placement.places_unsure;
  finding.moved = placement.back_pair > placement.pair;
  finding.candidate_count = count;
}

// The index, in the file that lost a text (the original if
// `lost_on_original`), of the text at pair `pair` from `old_offset`.
std::int64_t lost_index(bool lost_on_original, std::uint64_t pair, std::int64_t old_offset) {
  return static_cast<std::int64_t>(pair) + (lost_on_original ? 0 : old_offset);
}

// What the report says of a change at pair `pair`, to `offset` from
// `old_offset`; false when it does not know the pair's lines.
bool fill_place(PairReport& report, ShiftPlace& place, std::uint64_t pair, std::int64_t old_offset,
                std::int64_t offset) {
  std::int64_t at = static_cast<std::int64_t>(pair);
  place = ShiftPlace{};
  place.original_line = line_of(report.original, at);
  place.translation_line = line_of(report.translation, at);
  if (place.original_line == 0 || place.translation_line == 0) return false;
  // A text lost on the translation side makes the originals match earlier
  // translations; one lost on the original side (or gained on the other),
  // later ones.
  bool lost_on_original = offset > old_offset;
  const ReportSide& lost = lost_on_original ? report.original : report.translation;
  std::int64_t lost_at = lost_index(lost_on_original, pair, old_offset);
  place.lost_before = line_of(lost, lost_at - 1);
  place.lost_at = line_of(lost, lost_at);
  if (offset == 0) return true;
  if (lost_on_original) {
    // The originals match later translations: the one at the old offset is
    // one too many.
    std::uint64_t extra = line_of(report.translation, at + old_offset);
    place.direction = Direction::translation_extra;
    place.direction_line = extra != 0 ? extra : place.translation_line;
    return true;
  }
  // The originals match earlier translations: this original's translation
  // is missing, unless the original holds a text twice just here, or one
  // split in two.
  for (std::int64_t k = at - 1; k <= at + 1; ++k) {
    if (same_text(report.original, k, k + 1) || split_original(report, k, old_offset)) {
      place.direction = Direction::original_extra;
      place.direction_line = line_of(report.original, k + 1);
      return true;
    }
  }
  place.direction = Direction::translation_missing;
  place.direction_line = place.original_line;
  return true;
}

// Fills what shift `finding`, kept, needs to be moved to a text passed over
// once it is out of the report: the places that fit, and the lines near it.
void fill_places_near(PairReport& report, Finding& finding) {
  std::uint64_t places = finding.places_that_fit | finding.places_that_fit_loosely;
  for (std::size_t k = 0; k < places_near; ++k) {
    if (!(places >> k & 1) || finding.pair + k < passed_over_reach) continue;
    fill_place(report, finding.places[k], finding.pair + k - passed_over_reach, finding.old_offset, finding.offset);
  }
  for (int other = 0; other < 2; ++other) {
    // The other file is the original when the translation lost a text.
    bool on_original = (other == 0) == finding.lost_on_original;
    const ReportSide& side = on_original ? report.original : report.translation;
    std::int64_t at = static_cast<std::int64_t>(finding.pair) + (on_original ? 0 : finding.old_offset);
    for (std::size_t k = 0; k < places_near; ++k)
      finding.lines_near[other][k] =
          line_of(side, at + static_cast<std::int64_t>(k) - static_cast<std::int64_t>(passed_over_reach));
  }
}

}  // namespace

bool fill_finding(PairReport& report, Finding& finding, std::uint64_t pair, std::int64_t old_offset,
                  std::int64_t offset) {
  ShiftPlace place;
  if (!fill_place(report, place, pair, old_offset, offset)) return false;
  finding = Finding{};
  finding.kind = offset != 0 ? FindingKind::shift : FindingKind::aligned_again;
  finding.original_line = place.original_line;
  finding.translation_line = place.translation_line;
  finding.pair = pair;
  finding.old_offset = old_offset;
  finding.offset = offset;
  finding.lost_on_original = offset > old_offset;
  finding.direction = place.direction;
  finding.direction_line = place.direction_line;
  // Where it was lost, a passed-over text may say why.
  const ReportSide& lost = finding.lost_on_original ? report.original : report.translation;
  std::int64_t lost_at = lost_index(finding.lost_on_original, pair, old_offset);
  std::uint64_t before = line_of(lost, lost_at + 2);
  finding.look_after = line_of(lost, lost_at - 3);
  finding.look_before = before != 0 ? before : UINT64_MAX;
  finding.look_near = place.lost_at != 0 ? place.lost_at : finding.look_before;
  return true;
}

std::uint64_t next_shift_from(const PairReport& report) {
  return report.offset_since + (report.shifts_found > 0 ? 1 : 0);
}

void keep_finding(PairReport& report, const Finding& finding) {
  if (finding.kind == FindingKind::shift) ++report.shifts_found;
  if (report.shifts_found > most_shift_findings) return;
  // A change back to the pairs as written follows a shift kept: at most as
  // many of those as of shifts.
  assert(report.finding_count < std::size(report.findings));
  Finding& kept = report.findings[report.finding_count++];
  kept = finding;
  if (kept.kind != FindingKind::shift) return;
  fill_places_near(report, kept);
  if (kept.direction == Direction::translation_extra && kept.pair > 0) {
    std::int64_t i = static_cast<std::int64_t>(kept.pair) - 1, j = i + kept.old_offset;
    float joined = joined_score(report, i, j, true);
    kept.same_as_before = same_text(report.translation, j, j + 1);
    kept.split_before =
        joined > missing_score && !kept.same_as_before && joined > whole_score(report, i, j) + split_margin;
  }
}

void record_finding(PairReport& report, std::uint64_t pair, std::int64_t old_offset, std::int64_t offset,
                    const Placement& placement, std::uint64_t places_that_fit,
                    std::uint64_t places_that_fit_loosely) {
  Finding finding;
  bool filled = fill_finding(report, finding, pair, old_offset, offset);
  assert(filled);  // the pair was judged just now: its lines are held
  if (!filled) return;
  take_placement(report, finding, placement);
  finding.places_that_fit = places_that_fit;
  finding.places_that_fit_loosely = places_that_fit_loosely;
  keep_finding(report, finding);
}

LineStretch shift_reach(const Finding& finding, bool lost, std::uint64_t texts) {
  const std::uint64_t* lines = finding.lines_near[lost ? 0 : 1];
  std::size_t reach = static_cast<std::size_t>(std::min(texts, passed_over_reach));
  std::size_t at = passed_over_reach;  // the place's own text
  LineStretch stretch;
  // The furthest texts whose lines are known, on either side of the place.
  for (std::size_t k = reach; k > 0 && stretch.after == 0; --k) stretch.after = lines[at - k];
  for (std::size_t k = reach + 1; k-- > 0 && stretch.before == UINT64_MAX;)
    if (lines[at + k] != 0) stretch.before = lines[at + k];
  return stretch;
}

bool move_shift(Finding& finding, std::uint64_t low, std::uint64_t high, std::uint64_t line, bool loosely) {
  std::uint64_t from = finding.pair > passed_over_reach ? finding.pair - passed_over_reach : 0;
  std::uint64_t places = loosely ? finding.places_that_fit_loosely : finding.places_that_fit;
  for (std::uint64_t p = std::max(from, low); p <= finding.pair + passed_over_reach && p < high; ++p) {
    std::size_t k = static_cast<std::size_t>(p + passed_over_reach - finding.pair);
    if (!(places >> k & 1)) continue;
    const ShiftPlace& place = finding.places[k];
    if (place.lost_before != 0 && place.lost_before < line && line < place.lost_at) {
      if (place.original_line == 0 || place.translation_line == 0) return false;
      Finding moved;
      moved.kind = FindingKind::shift;
      moved.original_line = place.original_line;
      moved.translation_line = place.translation_line;
      moved.pair = p;
      moved.old_offset = finding.old_offset;
      moved.offset = finding.offset;
      moved.lost_on_original = finding.lost_on_original;
      moved.direction = place.direction;
      moved.direction_line = place.direction_line;
      moved.places_that_fit = moved.places_that_fit_loosely = 0;  // moved once, for good
      moved.places_unsure = own_place_only;
      finding = moved;
      return true;
    }
  }
  return false;
}

std::int64_t offset_at(const PairReport& report, std::uint64_t k) {
  if (k >= report.offset_since) return report.offset;
  for (std::size_t n = report.finding_count; n-- > 0;)
    if (report.findings[n].pair <= k) return report.findings[n].offset;
  return 0;
}

}  // namespace linemend
