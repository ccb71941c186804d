// The plan of the mending, and the second pass that writes it.
#include "pair/mending.h"

#include <algorithm>
#include <bit>
#include <cassert>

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
  bool stopped = false;                   // nothing more is changed
  bool tail_stood_in = false;             // an original past the translation's end stood in
  // An original whose translation was moved further on, held with what
  // follows it until that translation comes: its text and lines, what the
  // output holds after it, and the change that returns to the offset
  // before the move.
  bool holding = false;
  std::string held_original;
  std::uint64_t held_original_line = 0, held_translation_line = 0;
  Direction held_direction = Direction::none;
  std::string held;
  std::size_t held_until = 0;
  // A translation text moved here from further on, left out here: a copy,
  // for the original it belongs to, which the change `moved_until` makes
  // stand in.
  bool has_moved = false;
  std::string moved;
  std::uint64_t moved_line = 0;
  std::size_t moved_until = 0;
};

// Writes `bytes` to the output, or holds them after an original held.
void emit(Mender& mender, std::string_view bytes) {
  if (mender.holding) {
    mender.held.append(bytes);
  } else {
    write_text(*mender.writer, bytes);
  }
}

// Writes a comment line, and the text after it, as write_mend_comment does,
// through `emit`; the lines written.
template <typename Emit>
std::uint64_t emit_comment(std::string_view message, std::string_view text, Emit emit) {
  constexpr std::size_t room = longest_mend_comment - mend_comment_prefix.size() - 1;
  emit(mend_comment_prefix);
  emit(message.substr(0, room));
  emit("\n");
  std::uint64_t lines = 1;
  while (!text.empty()) {
    std::size_t size = std::min(room, text.size());
    // Not inside a character of UTF-8: back to its first byte, if that is
    // near (a text in another encoding is only cut a little shorter).
    std::size_t cut = size;
    while (cut < text.size() && cut > size - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = size;
    emit(mend_comment_prefix);
    emit(text.substr(0, cut));
    emit("\n");
    text.remove_prefix(cut);
    ++lines;
  }
  return lines;
}

// Writes a comment line, noting the first.
void comment(Mender& mender, std::string_view message, std::string_view text = {}) {
  if (mender.outcome.first_mark == 0) mender.outcome.first_mark = mender.line;
  mender.line += emit_comment(message, text, [&](std::string_view bytes) { emit(mender, bytes); });
}

// Writes a pair.
void emit_pair(Mender& mender, std::string_view original, std::string_view translation) {
  emit(mender, original);
  emit(mender, "\n");
  emit(mender, translation);
  emit(mender, "\n");
  mender.line += 2;
}

// Ends the hold of an original whose translation moved: with that
// translation, `moved_back`, or, where it did not come, with the original
// standing in; then what was held after it.
void release(Mender& mender, const KeptLine* moved_back) {
  assert(mender.holding);
  mender.holding = false;
  auto out = [&](std::string_view bytes) { write_text(*mender.writer, bytes); };
  if (moved_back != nullptr) {
    emit_comment(place_words(mender.held_original_line, moved_back->number) +
                     "the translation of the next text is the one on that line, further on; it is put back here",
                 {}, out);
  } else {
    emit_comment(place_words(mender.held_original_line, mender.held_translation_line) +
                     std::string(stand_in_words(mender.held_direction)),
                 {}, out);
  }
  out(mender.held_original);
  out("\n");
  out(moved_back != nullptr ? moved_back->text : std::string_view(mender.held_original));
  out("\n");
  out(mender.held);
  mender.held.clear();
  mender.held_original.clear();
}

// Stops the mending here: nothing more is changed, and the place is marked.
void stop(Mender& mender, std::uint64_t line, std::string_view why) {
  mender.stopped = true;
  mender.has_moved = false;
  comment(mender, place_words(line, 0) + std::string(why) + "; from the next pair on nothing more is mended");
}

// Whether the pair of original `pair` is one to check.
bool is_to_check(Mender& mender, std::uint64_t pair) {
  const MendPlan& plan = *mender.plan;
  while (mender.next_check < plan.count && plan.changes[mender.next_check].check_to < pair) ++mender.next_check;
  for (std::size_t k = mender.next_check; k < plan.count; ++k)
    if (plan.changes[k].check_from <= pair && pair <= plan.changes[k].check_to) return true;
  return pair >= plan.tail_from && !mender.stopped;
}

// Takes the changes of the plan that hold from the original on `line` on
// (the next original), into `offset`.
void take_changes(Mender& mender, std::uint64_t line, std::int64_t& offset) {
  const MendPlan& plan = *mender.plan;
  if (mender.stopped) return;
  auto holds = [&](const MendChange& change) {
    return change.from_line <= line || change.from_pair <= mender.outcome.pairs;
  };
  for (; mender.next_change < plan.count && holds(plan.changes[mender.next_change]); ++mender.next_change) {
    const MendChange& change = plan.changes[mender.next_change];
    offset = change.offset;
    mender.direction = change.direction;
    if (change.slip) ++mender.outcome.slips;
  }
  if (plan.stop_line != 0 && line >= plan.stop_line)
    stop(mender, line, plan.stops_unmatched ? "the pairs stop matching here" : "more shifts were found than are kept");
}

// Whether the change just taken, one text from `before`, is a text moved by
// at most most_moved_places: the report found it so, and the next change
// returns to `before` so near.
bool is_move(const Mender& mender, std::int64_t before, std::uint64_t pair, std::size_t taken) {
  const MendPlan& plan = *mender.plan;
  if (mender.stopped || taken == mender.next_change || mender.next_change >= plan.count ||
      !plan.changes[mender.next_change - 1].moved)
    return false;
  const MendChange& back = plan.changes[mender.next_change];
  return back.offset == before && back.pair <= pair + most_moved_places + 1;
}

}  // namespace

namespace {

// Which text of the original side `line` is, from the pair of `finding`, as
// far as the finding knows the lines near it; 0 when it does not.
int place_of_original(const Finding& finding, std::uint64_t line) {
  const std::uint64_t* lines = finding.lines_near[finding.lost_on_original ? 0 : 1];
  for (std::size_t k = 0; k < places_near; ++k)
    if (lines[k] == line) return static_cast<int>(k) - static_cast<int>(passed_over_reach);
  return 0;
}

// Whether the place of shift `finding` cannot be another: a text written
// twice (leaving out either copy writes the same pairs), or a text passed
// over right at the place (the one lost).
bool is_sure_place(const Finding& finding) {
  const ShiftPlace& own = finding.places[passed_over_reach];
  bool passed_over_here = finding.note && own.lost_before != 0 && own.lost_before < finding.note->number &&
                          finding.note->number < own.lost_at;
  return finding.same_as_before || passed_over_here;
}

// The pairs to check about `finding` (see check_near_bar), as
// Finding::places_that_fit has places, where the original that stands in
// is `stand_in_at` texts from the pair; `after_shift` for the pairs right
// again at most most_moved_places after a shift.
std::uint64_t places_to_check(const Finding& finding, int stand_in_at, bool after_shift) {
  bool lost = finding.offset < finding.old_offset;
  if (finding.kind == FindingKind::aligned_again) {
    // One either way; two where a text moved a few places (or one lost and
    // another put in soon after) is right again and the aligner's margin is
    // low: the way back is placed as roughly as the change was.
    int reach = after_shift && finding.margin < check_wide_bar ? 2 : 1;
    std::uint64_t places = 0;
    for (int r = -reach; r <= reach; ++r)
      places |= std::uint64_t{1} << (static_cast<int>(passed_over_reach) + r);
    return places;
  }
  // A shift a text passed over placed has no others.
  if (finding.places_that_fit == 0 || is_sure_place(finding)) return own_place_only;
  std::uint64_t places = finding.places_that_fit | finding.places_unsure;
  int reach = finding.margin < check_wide_bar ? 2 : finding.margin < check_near_bar ? 1 : 0;
  // Next to a text lost whatever the margin, and two after it when the
  // margin is low: the pair of two joined may be that far. Two either way
  // of a text moved: a shorter move of another, or two swapped, may fit
  // nearly as well, and name it two texts late.
  if (lost) reach = std::max(reach, 1);
  if (finding.moved) reach = std::max(reach, 2);
  int reach_after = lost && finding.margin < check_near_bar ? std::max(reach, 2) : reach;
  for (int r = -reach; r <= reach_after; ++r) {
    int bit = static_cast<int>(passed_over_reach) + stand_in_at + r;
    if (bit >= 0 && bit < static_cast<int>(places_near)) places |= std::uint64_t{1} << bit;
  }
  // Before a text one too many that is no copy of the one before, the pair
  // before may hold the first half of a text split.
  if (finding.offset > finding.old_offset && !finding.split_before) places |= own_place_only >> 1;
  return places;
}

}  // namespace

MendPlan plan_mending(const NotedFindings& noted, std::uint64_t shifts_found) {
  MendPlan plan;
  for (std::size_t n = 0; n < noted.count; ++n) {
    const Finding& finding = noted.findings[n];
    if (finding.unmatched) {
      plan.stop_line = finding.original_line;
      plan.stops_unmatched = true;
      return plan;
    }
    MendChange& change = plan.changes[plan.count];
    change = MendChange{};
    change.offset = finding.offset;
    change.from_line = finding.original_line;
    change.pair = finding.pair;
    int stand_in_at = 0;  // the original that stands in, from the pair, where the report names another
    if (finding.kind == FindingKind::shift) {
      change.slip = true;
      change.direction = finding.direction;
      change.split = finding.split_before;
      change.moved = finding.moved;
      if (finding.direction == Direction::translation_joined) change.joined_line = finding.direction_line;
      // An original text doubled or split is the one that stands in, which
      // may be a text or two after the pair; for a translation lost, the
      // text the report names, unless a text passed over marks the place.
      bool original_side = finding.direction == Direction::original_extra ||
                           finding.direction == Direction::original_split;
      if (original_side && finding.direction_line > change.from_line) change.from_line = finding.direction_line;
      if (finding.direction == Direction::translation_missing && finding.direction_line != 0 &&
          !is_sure_place(finding)) {
        change.from_line = finding.direction_line;
        stand_in_at = place_of_original(finding, finding.direction_line);
      }
    }
    bool after_shift = plan.count > 0 && plan.changes[plan.count - 1].slip &&
                       finding.pair <= plan.changes[plan.count - 1].pair + most_moved_places;
    std::uint64_t places = places_to_check(finding, stand_in_at, after_shift);
    if (std::popcount(places) > 1) {
      std::uint64_t first = static_cast<std::uint64_t>(std::countr_zero(places));
      std::uint64_t last = static_cast<std::uint64_t>(63 - std::countl_zero(places));
      change.check_from = finding.pair + first >= passed_over_reach ? finding.pair + first - passed_over_reach : 0;
      change.check_to = finding.pair + last - passed_over_reach;
    }
    // Two texts swapped: the pairs are right again from the second on,
    // where the report finds them right after it.
    if (plan.count > 0) {
      const MendChange& swap = plan.changes[plan.count - 1];
      if (swap.moved && swap.direction == Direction::none && swap.offset == change.offset + 1 &&
          change.pair == swap.pair + 2)
        change.from_pair = swap.pair + 1;
    }
    // The changes go in the order of the originals.
    if (plan.count > 0) change.from_line = std::max(change.from_line, plan.changes[plan.count - 1].from_line);
    ++plan.count;
  }
  if (shifts_found > most_shift_findings && plan.count > 0) plan.stop_line = plan.changes[plan.count - 1].from_line;
  return plan;
}

void plan_tail(MendPlan& plan, std::uint64_t pairs, bool original_left, std::uint64_t texts_left) {
  // What the translation has beyond the originals once the plan's offset
  // holds at the end: none where the changes account for what was left.
  if (plan.stops_unmatched) return;
  std::int64_t offset = plan.count > 0 ? plan.changes[plan.count - 1].offset : 0;
  std::int64_t left = static_cast<std::int64_t>(texts_left);
  std::int64_t beyond = (original_left ? -left : left) - offset;
  if (beyond == 0 || beyond > static_cast<std::int64_t>(most_tail_texts) ||
      -beyond > static_cast<std::int64_t>(most_tail_texts))
    return;
  std::uint64_t from = pairs > end_check_pairs ? pairs - end_check_pairs : 0;
  for (std::size_t k = 0; k < plan.count; ++k)
    if (plan.changes[k].pair >= from) return;  // the report placed a change there
  plan.tail_from = from;
  plan.tail_stands_in = beyond < 0;
}

std::uint64_t write_mend_comment(FixedFileWriter& writer, std::string_view message, std::string_view text) {
  return emit_comment(message, text, [&](std::string_view bytes) { write_text(writer, bytes); });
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
    if (mender.holding && mender.held.size() + mender.held_original.size() > plan.most_held_bytes) {
      release(mender, nullptr);
      outcome.stopped_at = mender.line;
      stop(mender, text->number, "the texts held for a text moved passed the bytes mending holds");
    }
    std::int64_t before = offset;
    std::size_t taken = mender.next_change;  // the first change taken here, if any
    take_changes(mender, text->number, offset);
    bool changed = taken != mender.next_change;
    bool returns = changed && mender.next_change == taken + 1;  // one change: maybe the end of a move
    if (mender.has_moved && changed && !(returns && taken == mender.moved_until && offset == before - 1))
      mender.has_moved = false;
    std::int64_t wanted = static_cast<std::int64_t>(outcome.pairs) + offset;
    const KeptLine* partner = nullptr;
    if (mender.holding && changed) {
      // The translation of the original held comes where the move ends.
      partner = peek(translations);
      bool back = returns && taken == mender.held_until && partner != nullptr &&
                  static_cast<std::int64_t>(next_translation) + 1 == wanted;
      release(mender, back ? partner : nullptr);
      if (back) {
        ++translations.at;
        ++next_translation;
      }
    }
    // The translation texts before the one wanted are left out, whole.
    while ((partner = peek(translations)) != nullptr && static_cast<std::int64_t>(next_translation) < wanted) {
      if (mender.holding) release(mender, nullptr);
      bool moved = wanted - static_cast<std::int64_t>(next_translation) == 1 && offset == before + 1 &&
                   is_move(mender, before, outcome.pairs, taken) && partner->text.size() <= plan.most_held_bytes;
      if (moved) {
        mender.has_moved = true;
        mender.moved.assign(partner->text);
        mender.moved_line = partner->number;
        mender.moved_until = mender.next_change;
      }
      comment(mender, place_words(text->number, partner->number) +
                          std::string(moved ? "this translation text looks moved from further on; it is put back "
                                              "there, and reads:"
                                            : left_out_words(mender.direction)),
              partner->text);
      ++translations.at;
      ++next_translation;
    }
    bool stands_in = static_cast<std::int64_t>(next_translation) > wanted;
    Direction why = mender.direction;
    if (!stands_in && partner == nullptr) {
      // The last originals, where the translation has a text or two fewer.
      bool tail = plan.tail_stands_in && outcome.pairs >= plan.tail_from && !mender.stopped &&
                  !read_failed(translation);
      if (!tail) {
        outcome.end = read_failed(translation) ? PairingEnd::read_failed : PairingEnd::translation_ran_out;
        break;
      }
      if (!mender.tail_stood_in) ++outcome.slips;
      mender.tail_stood_in = true;
      stands_in = true;
      why = Direction::translation_missing;
    }
    if (stands_in && mender.holding) release(mender, nullptr);
    bool checked = is_to_check(mender, outcome.pairs);
    if (stands_in && mender.has_moved) {
      // The translation moved here from further on, put back.
      comment(mender, place_words(text->number, mender.moved_line) +
                          "the translation of the next text is the one moved from that line; it is put back here");
      emit_pair(mender, text->text, mender.moved);
      mender.has_moved = false;
    } else if (stands_in && offset == before - 1 && is_move(mender, before, outcome.pairs, taken) &&
               text->text.size() <= plan.most_held_bytes) {
      // Its translation may be the text one too many where the pairs are
      // right again: the original is held until then. Its comment and
      // pair take the next three lines.
      mender.holding = true;
      mender.held_original.assign(text->text);
      mender.held_original_line = text->number;
      mender.held_translation_line = partner != nullptr ? partner->number : 0;
      mender.held_direction = mender.direction;
      mender.held_until = mender.next_change;
      if (outcome.first_mark == 0) outcome.first_mark = mender.line;
      mender.line += 3;
    } else if (stands_in) {
      comment(mender, place_words(text->number, partner != nullptr ? partner->number : 0) +
                          std::string(stand_in_words(why)));
      emit_pair(mender, text->text, text->text);
    } else {
      const MendChange* next = mender.next_change < plan.count ? &plan.changes[mender.next_change] : nullptr;
      if (next != nullptr && next->split && next->pair == outcome.pairs + 1 && !mender.stopped) {
        // The halves of a translation split over two lines, joined.
        comment(mender, place_words(text->number, partner->number) +
                            "the next translation looks split over two lines; its halves are joined with a space");
        emit(mender, text->text);
        emit(mender, "\n");
        emit(mender, partner->text);
        ++translations.at;
        ++next_translation;
        if (const KeptLine* half = peek(translations)) {
          emit(mender, " ");
          emit(mender, half->text);
          ++translations.at;
          ++next_translation;
        }
        emit(mender, "\n");
        mender.line += 2;
      } else {
        if (next != nullptr && next->joined_line == partner->number) {
          comment(mender, place_words(text->number, partner->number) +
                              "the next translation looks like two texts joined; it is paired with the first of "
                              "their originals");
        } else if (checked) {
          comment(mender, place_words(text->number, partner->number) +
                              "a change nearby fits about as well here; check this pair");
          ++outcome.checks;
        }
        if (mender.holding) {
          emit_pair(mender, text->text, partner->text);
        } else {
          write_pairs(writer, text, partner, 1);  // the common case, the quick way
          mender.line += 2;
        }
        ++translations.at;
        ++next_translation;
      }
    }
    ++originals.at;
    ++outcome.pairs;
    if (is_end_marker(text->text)) {
      outcome.end = write_failed(writer) ? PairingEnd::write_failed : PairingEnd::end_marker;
      break;
    }
  }
  if (mender.holding) release(mender, nullptr);
  hand_back(originals);
  hand_back(translations);
  return outcome;
}

}  // namespace linemend
