// The plan of the mending, and the second pass that writes it.
#include "pair/mending.h"

#include <algorithm>
#include <bit>

namespace linemend {

namespace {

// The kept lines of one input, taken one at a time out of batches.
struct LineCursor {
  LineSource* source = nullptr;
  KeptLine lines[pair_batch];
  std::size_t count = 0, at = 0;
};

// The next kept line, valid until the next peek after a take; null at the
// end of the data or on a read error.
const KeptLine* peek(LineCursor& cursor) {
  if (cursor.at == cursor.count) {
    cursor.at = 0;
    cursor.count = at_end(*cursor.source) ? 0 : read_kept_lines(*cursor.source, cursor.lines, pair_batch);
    if (cursor.count == 0) return nullptr;
  }
  return &cursor.lines[cursor.at];
}

// Hands back the lines of the batch not taken: the next read yields them.
void hand_back(LineCursor& cursor) {
  if (cursor.at < cursor.count) unread_lines_from(*cursor.source, cursor.lines[cursor.at]);
  cursor.count = cursor.at = 0;
}

// "original line X, translation line Y: ", naming the translation only when
// its line is known.
std::string place_words(std::uint64_t original_line, std::uint64_t translation_line) {
  std::string words = "original line " + std::to_string(original_line);
  if (translation_line != 0) words += ", translation line " + std::to_string(translation_line);
  return words + ": ";
}

// Why an original stands in for its translation.
std::string_view stand_in_words(Direction direction) {
  switch (direction) {
    case Direction::translation_joined:
      return "the translation of the next text looks joined to the one before; the original stands in";
    case Direction::original_extra:
      return "the next original text looks like one too many; it stands in for its translation";
    case Direction::original_split:
      return "the next original text looks like the second half of a text split over two lines; it stands in "
             "for its translation";
    default:
      return "the translation of the next text looks missing; the original stands in";
  }
}

// Why a translation text is left out.
std::string_view left_out_words(Direction direction) {
  if (direction == Direction::original_missing)
    return "the original of this translation text looks missing; it is left out of the pairs, and reads:";
  return "this translation text looks like one too many; it is left out of the pairs, and reads:";
}

// The second pass's state.
struct Mender {
  FixedFileWriter* writer = nullptr;
  const MendPlan* plan = nullptr;
  MendOutcome outcome;
  std::uint64_t line = 2;  // the output's next line: the header is line 1
  std::size_t next_change = 0;
  std::size_t next_check = 0;  // the first change whose pairs to check may be still to come
  Direction direction = Direction::none;  // that of the last change taken
  bool stopped = false;
};

// Writes a comment line, noting the first.
void comment(Mender& mender, std::string_view message, std::string_view text = {}) {
  if (mender.outcome.first_mark == 0) mender.outcome.first_mark = mender.line;
  mender.line += write_mend_comment(*mender.writer, message, text);
}

// Whether the pair of original `pair` is one to check.
bool is_to_check(Mender& mender, std::uint64_t pair) {
  const MendPlan& plan = *mender.plan;
  while (mender.next_check < plan.count && plan.changes[mender.next_check].check_to < pair) ++mender.next_check;
  for (std::size_t k = mender.next_check; k < plan.count; ++k)
    if (plan.changes[k].check_from <= pair && pair <= plan.changes[k].check_to) return true;
  return false;
}

// Takes the changes of the plan that hold from the original on `line` on,
// into `offset`.
void take_changes(Mender& mender, std::uint64_t line, std::int64_t& offset) {
  const MendPlan& plan = *mender.plan;
  if (mender.stopped) return;
  for (; mender.next_change < plan.count && plan.changes[mender.next_change].from_line <= line; ++mender.next_change) {
    const MendChange& change = plan.changes[mender.next_change];
    offset = change.offset;
    mender.direction = change.direction;
    if (change.slip) ++mender.outcome.slips;
  }
  if (plan.stop_line != 0 && line >= plan.stop_line) {
    mender.stopped = true;
    comment(mender, place_words(line, 0) +
                        "more shifts were found than are kept; from the next pair on nothing more is mended");
  }
}

}  // namespace

MendPlan plan_mending(const NotedFindings& noted, std::uint64_t shifts_found) {
  MendPlan plan;
  for (std::size_t n = 0; n < noted.count; ++n) {
    const Finding& finding = noted.findings[n];
    MendChange& change = plan.changes[plan.count];
    change = MendChange{};
    change.offset = finding.offset;
    change.from_line = finding.original_line;
    change.pair = finding.pair;
    bool lost = finding.offset < finding.old_offset;
    // The places that fit about as well, as Finding::places_that_fit has
    // them; a return to the pairs as written has its own alone.
    std::uint64_t places = own_place_only;
    int reach = lost || finding.kind == FindingKind::aligned_again ? 1 : 0;
    if (finding.kind == FindingKind::shift) {
      change.slip = true;
      change.direction = finding.direction;
      // An original text doubled or split is the one that stands in, which
      // may be a text or two after the pair the shift was found at.
      bool original_side = finding.direction == Direction::original_extra ||
                           finding.direction == Direction::original_split;
      if (original_side && finding.direction_line > change.from_line) change.from_line = finding.direction_line;
      if (finding.direction == Direction::translation_joined) change.joined_line = finding.direction_line;
      change.split = finding.split_before;
      places = finding.places_that_fit;
      // A shift a text passed over placed has no others.
      if (places != 0) {
        reach = std::max(reach, finding.margin < check_wide_bar ? 2 : finding.margin < check_near_bar ? 1 : 0);
      } else {
        reach = 0;
      }
    }
    for (int r = -reach; r <= reach; ++r) places |= std::uint64_t{1} << (static_cast<int>(passed_over_reach) + r);
    if (std::popcount(places) > 1) {
      std::uint64_t first = static_cast<std::uint64_t>(std::countr_zero(places));
      std::uint64_t last = static_cast<std::uint64_t>(63 - std::countl_zero(places));
      change.check_from = finding.pair + first >= passed_over_reach ? finding.pair + first - passed_over_reach : 0;
      change.check_to = finding.pair + last - passed_over_reach;
    }
    // The changes go in the order of the originals.
    if (plan.count > 0) change.from_line = std::max(change.from_line, plan.changes[plan.count - 1].from_line);
    ++plan.count;
  }
  if (shifts_found > most_shift_findings && plan.count > 0) plan.stop_line = plan.changes[plan.count - 1].from_line;
  return plan;
}

std::uint64_t write_mend_comment(FixedFileWriter& writer, std::string_view message, std::string_view text) {
  constexpr std::size_t room = longest_mend_comment - mend_comment_prefix.size() - 1;
  write_text(writer, mend_comment_prefix);
  write_text(writer, message.substr(0, room));
  write_text(writer, "\n");
  std::uint64_t lines = 1;
  while (!text.empty()) {
    std::size_t size = std::min(room, text.size());
    // Not inside a character of UTF-8: back to its first byte, if that is
    // near (a text in another encoding is only cut a little shorter).
    std::size_t cut = size;
    while (cut < text.size() && cut > size - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = size;
    write_text(writer, mend_comment_prefix);
    write_text(writer, text.substr(0, cut));
    write_text(writer, "\n");
    text.remove_prefix(cut);
    ++lines;
  }
  return lines;
}

MendOutcome mend_lines(LineSource& original, LineSource& translation, FixedFileWriter& writer,
                       const MendPlan& plan) {
  LineCursor originals, translations;
  originals.source = &original;
  translations.source = &translation;
  Mender mender;
  mender.writer = &writer;
  mender.plan = &plan;
  MendOutcome& outcome = mender.outcome;
  std::int64_t offset = 0;
  std::uint64_t next_translation = 0;  // the index of the translation text not yet written or left out
  for (;;) {
    if (write_failed(writer)) {
      outcome.end = PairingEnd::write_failed;
      break;
    }
    if (outcome.pairs == plan.most_originals) {
      outcome.end = PairingEnd::read_failed;
      break;
    }
    const KeptLine* text = peek(originals);
    if (text == nullptr) {
      outcome.end = read_failed(original) ? PairingEnd::read_failed : PairingEnd::original_ended;
      break;
    }
    take_changes(mender, text->number, offset);
    std::int64_t wanted = static_cast<std::int64_t>(outcome.pairs) + offset;
    // The translation texts before the one wanted are left out, whole.
    const KeptLine* partner = nullptr;
    while ((partner = peek(translations)) != nullptr && static_cast<std::int64_t>(next_translation) < wanted) {
      comment(mender, place_words(text->number, partner->number) + std::string(left_out_words(mender.direction)),
              partner->text);
      ++translations.at;
      ++next_translation;
    }
    bool stands_in = static_cast<std::int64_t>(next_translation) > wanted;
    if (!stands_in && partner == nullptr) {
      outcome.end = read_failed(translation) ? PairingEnd::read_failed : PairingEnd::translation_ran_out;
      break;
    }
    bool checked = is_to_check(mender, outcome.pairs);
    if (stands_in) {
      comment(mender, place_words(text->number, partner != nullptr ? partner->number : 0) +
                          std::string(stand_in_words(mender.direction)));
      partner = text;
    } else {
      const MendChange* next = mender.next_change < plan.count ? &plan.changes[mender.next_change] : nullptr;
      if (next != nullptr && next->split && next->pair == outcome.pairs + 1 && !mender.stopped) {
        // The halves of a translation split over two lines, joined.
        comment(mender, place_words(text->number, partner->number) +
                            "the next translation looks split over two lines; its halves are joined with a space");
        write_text(writer, text->text);
        write_text(writer, "\n");
        write_text(writer, partner->text);
        ++translations.at;
        ++next_translation;
        if (const KeptLine* half = peek(translations)) {
          write_text(writer, " ");
          write_text(writer, half->text);
          ++translations.at;
          ++next_translation;
        }
        write_text(writer, "\n");
        partner = nullptr;
      } else if (next != nullptr && next->joined_line == partner->number) {
        comment(mender, place_words(text->number, partner->number) +
                            "the next translation looks like two texts joined; it is paired with the first of "
                            "their originals");
      } else if (checked) {
        comment(mender, place_words(text->number, partner->number) +
                            "a change nearby fits about as well here; check this pair");
        ++outcome.checks;
      }
      if (partner != nullptr) {
        ++translations.at;
        ++next_translation;
      }
    }
    if (partner != nullptr) write_pairs(writer, text, partner, 1);
    mender.line += 2;
    ++originals.at;
    ++outcome.pairs;
    if (is_end_marker(text->text)) {
      outcome.end = write_failed(writer) ? PairingEnd::write_failed : PairingEnd::end_marker;
      break;
    }
  }
  hand_back(originals);
  hand_back(translations);
  return outcome;
}

}  // namespace linemend
