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
  finding.candidate_count = count;
}

}  // namespace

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

void keep_finding(PairReport& report, const Finding& finding) {
  if (finding.kind == FindingKind::shift) ++report.shifts_found;
  if (report.shifts_found > most_shift_findings) return;
  // A change back to the pairs as written follows a shift kept: at most as
  // many of those as of shifts.
  assert(report.finding_count < std::size(report.findings));
  report.findings[report.finding_count++] = finding;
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

}  // namespace linemend
