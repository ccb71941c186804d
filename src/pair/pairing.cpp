// The pairing loop, and counting what is left.
#include "pair/pairing.h"

namespace linemend {

namespace {

// Keeps a copy of `line`, one of the first texts left, in `leftover` while
// it has room.
void keep_first(Leftover& leftover, const KeptLine& line) {
  if (leftover.first_count == align_band) return;
  leftover.first_texts[leftover.first_count].assign(line.text.substr(0, feature_bytes));
  leftover.first_numbers[leftover.first_count++] = line.number;
}

// Counts the kept lines `source` yields on to its end, or to and including
// an end marker when `to_marker`, into `leftover`, the first of them kept;
// false when a read fails.
bool count_to_end(LineSource& source, bool to_marker, Leftover& leftover) {
  KeptLine lines[pair_batch];
  while (std::size_t count = read_kept_lines(source, lines, pair_batch)) {
    for (std::size_t i = 0; i < count; ++i) {
      ++leftover.texts;
      keep_first(leftover, lines[i]);
      if (to_marker && is_end_marker(lines[i].text)) return true;
    }
  }
  return !read_failed(source);
}

// The texts either way of a shift's place within which a line the other file
// passes over too makes a passed-over line of the file that lost a text no
// lost text: both files pass over what stands there (a comment of the place,
// a path).
constexpr std::uint64_t passed_over_in_both_reach = 3;

// A file with no more texts passed over than one, and one more for each
// rare_passed_over texts, has few: one of them near a shift is likely the
// lost text, and not a translator's note of the kind written all along.
constexpr std::uint64_t rare_passed_over = 256;

// Moves shift number `index` of `noted` to the pair after line `line` (a
// text passed over there) where that is one of the places that fit
// (`loosely`: of the loose ones), between the findings around it: those
// before it are out already, and so may be the next. The note it has stays.
bool move_to_passed_over(NotedFindings& noted, std::size_t index, std::uint64_t line, bool loosely = false) {
  std::uint64_t low = index > 0 ? noted.findings[index - 1].pair + 1 : 1;
  std::uint64_t high = index + 1 < noted.count ? noted.findings[index + 1].pair : UINT64_MAX;
  Finding& finding = noted.findings[index];
  std::optional<PassedOverText> note = finding.note;
  if (!move_shift(finding, low, high, line, loosely)) return false;
  finding.note = note;
  return true;
}

// A text passed over a little further from shift number `index` than its
// note looks, in the file that lost a text and not in the other (lines both
// files pass over, such as paths, are no lost text), moves the shift to it:
// the scores of texts that tell little place a shift only roughly. The
// place it moves to must fit the scores about as well, more loosely where
// such texts are rare (`lost_texts`: the texts of the file that lost one).
std::optional<PassedOverText> place_at_passed_over(NotedFindings& noted, std::size_t index,
                                                   const LineSource& lost, const LineSource& other,
                                                   std::uint64_t lost_texts) {
  Finding& finding = noted.findings[index];
  LineStretch reach = shift_reach(finding, true);
  std::optional<PassedOverText> text = passed_over_nearest(lost, reach.after, reach.before, finding.look_near);
  if (!text) return text;
  LineStretch other_reach = shift_reach(finding, false);
  if (passed_over_between(other, other_reach.after, other_reach.before)) return std::nullopt;
  bool rare = lost.passed_over_count <= 1 + lost_texts / rare_passed_over;
  if (!move_to_passed_over(noted, index, text->number, rare)) return std::nullopt;
  return text;
}

}  // namespace

void note_findings(const PairReport& report, NotedFindings& noted, const LineSource& original,
                   const LineSource& translation) {
  std::size_t first = noted.count;
  for (std::size_t settled = settled_findings(report); noted.count < settled; ++noted.count)
    noted.findings[noted.count] = report.findings[noted.count];
  for (std::size_t index = first; index < noted.count; ++index) {
    Finding& finding = noted.findings[index];
    if (finding.kind != FindingKind::shift || finding.unmatched) continue;
    const LineSource& lost = finding.lost_on_original ? original : translation;
    const LineSource& other = finding.lost_on_original ? translation : original;
    LineStretch other_near = shift_reach(finding, false, passed_over_in_both_reach);
    if (!passed_over_between(other, other_near.after, other_near.before)) {
      finding.note = passed_over_between(lost, finding.look_after, finding.look_near);
      if (!finding.note) finding.note = passed_over_between(lost, finding.look_after, finding.look_before);
    }
    if (!finding.note) {
      std::uint64_t lost_texts = finding.lost_on_original ? report.original.count : report.translation.count;
      finding.note = place_at_passed_over(noted, index, lost, other, lost_texts);
    } else if (finding.candidate_count > 1) {
      // Of the texts that fit alike, the one just after the text passed
      // over is the one.
      move_to_passed_over(noted, index, finding.note->number);
    }
    // A text of the original passed over: the original lost it, not the
    // translation that gained one.
    if (finding.note && finding.direction == Direction::translation_extra)
      finding.direction = Direction::original_missing;
  }
}

bool is_end_marker(std::string_view text) { return text.starts_with("!!!"); }

PairingOutcome pair_lines(LineSource& original, LineSource& translation, FixedFileWriter* writer,
                          PairReport& report) {
  KeptLine originals[pair_batch], translations[pair_batch];
  PairingOutcome outcome;
  for (;;) {
    if (writer != nullptr && write_failed(*writer)) {
      outcome.end = PairingEnd::write_failed;
      return outcome;
    }
    std::size_t count = at_end(original) ? 0 : read_kept_lines(original, originals, pair_batch);
    if (count == 0) {
      outcome.end = read_failed(original) ? PairingEnd::read_failed : PairingEnd::original_ended;
      return outcome;
    }
    // Pairs up to the end marker's line; the original lines after it are
    // handed back, unread, and no translation line past its partner is read.
    std::size_t wanted = 0;
    bool marker = false;
    while (wanted < count && !marker) marker = is_end_marker(originals[wanted++].text);
    if (wanted < count) unread_lines_from(original, originals[wanted]);
    for (std::size_t paired = 0; paired < wanted;) {
      std::size_t got = read_kept_lines(translation, translations, wanted - paired);
      if (got == 0) {
        unread_lines_from(original, originals[paired]);  // not written, but still to be counted
        outcome.end = read_failed(translation) ? PairingEnd::read_failed : PairingEnd::translation_ran_out;
        return outcome;
      }
      if (writer != nullptr) write_pairs(*writer, originals + paired, translations, got);
      // A file that met its end, or the end marker, may give the last pairs.
      add_pairs(report, originals + paired, translations, got,
                marker || at_end(original) || at_end(translation));
      note_findings(report, outcome.noted, original, translation);
      paired += got;
      outcome.pairs += got;
    }
    if (marker) {
      outcome.end =
          writer != nullptr && write_failed(*writer) ? PairingEnd::write_failed : PairingEnd::end_marker;
      return outcome;
    }
  }
}

std::optional<Leftover> count_leftover(LineSource& original, LineSource& translation,
                                       const PairingOutcome& outcome) {
  bool original_left = outcome.end == PairingEnd::translation_ran_out;
  if (!original_left && outcome.end != PairingEnd::original_ended) return std::nullopt;
  LineSource& source = original_left ? original : translation;
  // The original's unpaired text is already in memory; anything else is read
  // only from a file, which ends.
  if (!original_left && !source.regular_file) return std::nullopt;
  std::optional<KeptLine> first = read_kept_line(source);
  if (!first) return std::nullopt;
  Leftover leftover{original_left, first->number, 1, false};
  keep_first(leftover, *first);
  if (original_left && is_end_marker(first->text)) {
    leftover.counted = true;
  } else if (source.regular_file) {
    leftover.counted = count_to_end(source, original_left, leftover);
    leftover.count_failed = !leftover.counted;
  }
  if (!leftover.counted && !leftover.count_failed && !original_left) return std::nullopt;
  return leftover;
}

TextsLeft texts_left(const std::optional<Leftover>& leftover, KeptLine (&lines)[align_band]) {
  TextsLeft left;
  if (!leftover) return left;
  left.any = true;
  left.on_original = leftover->original;
  for (std::size_t k = 0; k < leftover->first_count; ++k)
    lines[k] = KeptLine{leftover->first_texts[k], leftover->first_numbers[k]};
  left.first = lines;
  left.count = leftover->first_count;
  return left;
}

}  // namespace linemend
