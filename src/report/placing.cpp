// Placing a shift: the aligner over the stretch, and what its path says
// happened.
#include "report/placing.h"

#include <algorithm>
#include <cassert>

#include "report/pair_report.h"

namespace linemend {

namespace {

// The costs of the aligner's moves.
const AlignCosts align_costs;

// The costs where a text moved or two swapped are looked for.
const AlignCosts return_costs = [] {
  AlignCosts costs;
  costs.swap = swap_cost;
  return costs;
}();

// Fills the aligner's rows for pairs `low` to `last` (at most
// most_align_rows of them) from `old_offset`, the path from column 0 to
// `end_column`, the change among pairs `from` to `to`, with texts joined
// where `joins`; their count, or 0 when an original is not held.
std::size_t fill_rows(PairReport& report, std::uint64_t low, std::uint64_t from, std::uint64_t to,
                      std::uint64_t last, std::int64_t old_offset, int end_column, bool joins = true) {
  assert(last >= low);
  std::size_t count = last - low + 1;
  assert(count <= most_align_rows);
  std::int64_t first_translation = static_cast<std::int64_t>(low) + old_offset - align_band;
  std::fill(std::begin(report.place.joined_known), std::begin(report.place.joined_known) + count + 2 * align_band + 1, 0);
  for (std::size_t r = 0; r < count; ++r) {
    AlignRow& row = report.place.rows[r];
    std::int64_t i = static_cast<std::int64_t>(low + r);
    const ReportText* original = signed_text(report.original, i);
    if (original == nullptr) return 0;
    row.may_change = low + r >= from && low + r <= to;
    row.original_repeats = row.may_change && same_text(report.original, i - 1, i);
    SampledText joined_originals;
    bool originals_joined =
        joins && row.may_change && low + r < last && !same_text(report.original, i, i + 1) &&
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
      row.pair[k] = score_by(report.mean_step, *original, *translation);
      if (!row.may_change) continue;
      row.translation_repeats[k] = same_text(report.translation, j - 1, j);
      if (originals_joined) row.two_originals[k] = score_by(report.mean_step, joined_originals, *translation);
      if (!joins) continue;
      // Translation j joined with the next, signed the first time a row
      // asks for it.
      std::size_t place = static_cast<std::size_t>(j - first_translation);
      std::int8_t& known = report.place.joined_known[place];
      if (known == 0)
        known = !same_text(report.translation, j, j + 1) &&
                        joined_text(report.translation, j, report.place.joined_translations[place])
                    ? 1
                    : -1;
      if (known > 0)
        row.with_two_translations[k] = score_by(report.mean_step, *original, report.place.joined_translations[place]);
    }
  }
  return count;
}

// Takes the change of `alignment` for `move` at `row`, the one place named.
void take_change(Alignment& alignment, AlignMove move, std::uint32_t row) {
  alignment.move = move;
  alignment.row = row;
  alignment.candidates[0] = row;
  alignment.candidate_count = 1;
}

// The places within passed_over_reach of `pair`, the pair of the change of
// `alignment` over the rows from pair `low`, `count` of them, where a change
// to the same offset fits within unsure_place_bar of the best path: the
// same move at another row, or its kin (a text without a partner for two
// texts for one) at any row (Finding::places_unsure).
std::uint64_t places_unsure(const PairReport& report, const Alignment& alignment, std::uint64_t low,
                            std::size_t count, std::uint64_t pair) {
  const AlignerState& state = report.place.aligner;
  AlignMove kin = alignment.move == AlignMove::original_alone      ? AlignMove::two_originals
                  : alignment.move == AlignMove::two_originals     ? AlignMove::original_alone
                  : alignment.move == AlignMove::translation_alone ? AlignMove::two_translations
                  : alignment.move == AlignMove::two_translations  ? AlignMove::translation_alone
                                                                   : AlignMove::none;
  // The pair a move at row r names: a translation split names the second half's.
  auto pair_at = [&](AlignMove move, std::size_t r) {
    return low + r + (move == AlignMove::two_translations);
  };
  std::uint64_t places = own_place_only;
  auto take = [&](AlignMove move, std::size_t r, float fit) {
    std::uint64_t at = pair_at(move, r);
    if (fit <= never || fit < alignment.score - unsure_place_bar || at + passed_over_reach < pair ||
        at > pair + passed_over_reach)
      return;
    places |= std::uint64_t{1} << (at + passed_over_reach - pair);
  };
  for (std::size_t r = 0; r < count; ++r) {
    take(alignment.move, r,
         path_through(state, report.place.rows, count, alignment.move, r, alignment.column, align_costs));
    if (kin != AlignMove::none)
      take(kin, r, path_through(state, report.place.rows, count, kin, r, alignment.column, align_costs));
  }
  return places;
}

// What an alignment of the rows from pair `low`, `count` of them, made of
// a shift from `old_offset`: not found when it makes no change.
Placement read_placement(PairReport& report, Alignment alignment, std::uint64_t low, std::size_t count,
                         std::int64_t old_offset) {
  Placement placement;
  if (!alignment.found || alignment.move == AlignMove::none) return placement;
  // Two originals for one translation is a join only where it fits clearly
  // better than one of the two without a partner: a text lost beside a
  // short one fits the two joined nearly as well. Two originals that look
  // like one text cut in two are its halves, however near that fits.
  if (alignment.move == AlignMove::two_originals &&
      !looks_split(report, static_cast<std::int64_t>(low + alignment.row))) {
    float alone[2];
    for (std::uint32_t k = 0; k < 2; ++k)
      alone[k] = path_through(report.place.aligner, report.place.rows, count, AlignMove::original_alone,
                              alignment.row + k, alignment.column, align_costs);
    std::uint32_t lone = alone[1] > alone[0] ? 1 : 0;
    if (alone[lone] > never && alignment.score - alone[lone] < joined_margin)
      take_change(alignment, AlignMove::original_alone, alignment.row + lone);
  }
  // One original without a partner, that with the one before or after it
  // looks like one text cut in two, is half of a split original where the
  // two for the translation fit about as well: a short half matches the
  // whole text's translation nearly as well as the two do.
  if (alignment.move == AlignMove::original_alone && !report.place.rows[alignment.row].original_repeats) {
    std::uint32_t lone = alignment.row;
    for (std::uint32_t first = lone > 0 ? lone - 1 : lone; first <= lone; ++first) {
      if (!looks_split(report, static_cast<std::int64_t>(low + first))) continue;
      float split = path_through(report.place.aligner, report.place.rows, count, AlignMove::two_originals,
                                 first, alignment.column, align_costs);
      if (split > never && alignment.score - split < joined_margin) {
        take_change(alignment, AlignMove::two_originals, first);
        break;
      }
    }
  }
  // One original without a partner beside a translation that holds two
  // texts, the one's and its neighbour's, by its halves: a join, where the
  // aligner weighed two originals for one translation there (not where a
  // text moved is looked for).
  if (alignment.move == AlignMove::original_alone && !report.place.rows[alignment.row].original_repeats) {
    std::int64_t i = static_cast<std::int64_t>(low + alignment.row), j = i + old_offset + alignment.column;
    float best = 0;
    std::uint32_t first = alignment.row + 1;  // none yet
    for (std::uint32_t row = alignment.row > 0 ? alignment.row - 1 : 0; row <= alignment.row; ++row) {
      std::int64_t d = static_cast<std::int64_t>(row) - static_cast<std::int64_t>(alignment.row);
      float lead;
      bool weighed = report.place.rows[row].two_originals[alignment.column + align_band] > never;
      if (row + 1 < count && weighed && joined_by_halves(report, i + d, j + d, lead) && lead > best) {
        best = lead;
        first = row;
      }
    }
    if (first <= alignment.row) take_change(alignment, AlignMove::two_originals, first);
  }
  placement.found = true;
  placement.margin = alignment.margin;
  placement.pairs_after = alignment.pairs_after;
  bool lost = alignment.move == AlignMove::original_alone || alignment.move == AlignMove::two_originals;
  placement.offset = old_offset + alignment.column + (lost ? -1 : 1);
  placement.text_count = alignment.candidate_count;
  for (int n = 0; n < alignment.candidate_count; ++n) {
    std::int64_t i = static_cast<std::int64_t>(low + alignment.candidates[n]);
    std::int64_t j = i + old_offset + alignment.column;
    std::int64_t& text = placement.texts[n];
    switch (alignment.move) {
      case AlignMove::original_alone:
        // What the change itself shows, for every candidate.
        if (n == 0)
          placement.direction = report.place.rows[alignment.candidates[0]].original_repeats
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
      case AlignMove::swap:  // two texts swapped: the shift and the pairs right again say it
        placement.direction = Direction::none;
        text = i;
        break;
      default:
        assert(false);
    }
  }
  std::uint64_t change = low + alignment.row;
  placement.pair = alignment.move == AlignMove::two_translations ? change + 1 : change;
  // The places of the candidates, as Finding::places_that_fit has them.
  placement.places_that_fit = 0;
  for (int n = 0; n < alignment.candidate_count; ++n) {
    std::uint64_t pair = low + alignment.candidates[n] + (placement.pair - change);
    if (pair + passed_over_reach >= placement.pair && pair <= placement.pair + passed_over_reach)
      placement.places_that_fit |= std::uint64_t{1} << (pair + passed_over_reach - placement.pair);
  }
  placement.places_unsure = places_unsure(report, alignment, low, count, placement.pair);
  return placement;
}

// Names the change of `alignment` over `rows`, `count` of them, at the
// likeliest of the places the same change fits (likeliest_place), the others
// after it; a text written twice, left out, stays named: the copy tells the
// place.
void name_likeliest(const AlignerState& state, const AlignRow* rows, Alignment& alignment,
                    std::size_t count) {
  if (!alignment.found || alignment.move == AlignMove::none) return;
  const AlignRow& row = rows[alignment.row];
  if ((alignment.move == AlignMove::original_alone && row.original_repeats) ||
      (alignment.move == AlignMove::translation_alone &&
       row.translation_repeats[alignment.column + align_band]))
    return;
  std::uint32_t named = static_cast<std::uint32_t>(likeliest_place(state.fits, count, alignment.row));
  if (named == alignment.row) return;
  // Named earlier, the change has as many more pairs after it.
  std::int64_t after = static_cast<std::int64_t>(alignment.pairs_after) + alignment.row - named;
  alignment.pairs_after = static_cast<std::uint32_t>(std::max<std::int64_t>(0, after));
  alignment.row = named;
  // The place named first among the candidates; one that was not among
  // them takes the last one's room if it is full.
  int at = 0;
  while (at < alignment.candidate_count && alignment.candidates[at] != named) ++at;
  if (at == alignment.candidate_count) {
    alignment.candidate_count = std::min(alignment.candidate_count + 1, most_candidates);
    at = alignment.candidate_count - 1;
  }
  for (; at > 0; --at) alignment.candidates[at] = alignment.candidates[at - 1];
  alignment.candidates[0] = named;
}

}  // namespace

Placement place_shift(PairReport& report, std::uint64_t low, std::uint64_t from, std::uint64_t to,
                      std::uint64_t last, std::int64_t old_offset, std::int64_t offset) {
  int end_column = static_cast<int>(offset - old_offset);
  if (end_column < -align_band || end_column > align_band || last < low) return Placement{};
  low = std::max(low, last + 1 > most_align_rows ? last + 1 - most_align_rows : 0);
  std::size_t count = fill_rows(report, low, from, to, last, old_offset, end_column);
  if (count == 0) return Placement{};
  Alignment alignment = align(report.place.aligner, report.place.rows, count, end_column, align_costs);
  name_likeliest(report.place.aligner, report.place.rows, alignment, count);
  return read_placement(report, alignment, low, count, old_offset);
}

Placement place_end(PairReport& report, std::uint64_t low, std::int64_t old_offset) {
  std::uint64_t originals = report.original.count;
  std::int64_t end = static_cast<std::int64_t>(report.translation.count) - static_cast<std::int64_t>(originals) -
                     old_offset;
  if (end < -align_band || end > align_band || low >= originals) return Placement{};
  int end_column = static_cast<int>(end);
  std::uint64_t last = originals - 1;
  low = std::max(low, last + 1 > most_align_rows ? last + 1 - most_align_rows : 0);
  std::size_t count = fill_rows(report, low, low, last, last, old_offset, end_column);
  if (count == 0) return Placement{};
  // First the best path with the pairs as written wherever they have a
  // partner, and what one side has left after them: no shift.
  AlignRow* rows = report.place.rows;
  bool may_change[most_align_rows];
  for (std::size_t r = 0; r < count; ++r) {
    may_change[r] = rows[r].may_change;
    rows[r].may_change = rows[r].pair[align_band] <= never;
  }
  float unshifted = align(report.place.aligner, rows, count, end_column, align_costs, true).score;
  for (std::size_t r = 0; r < count; ++r) rows[r].may_change = may_change[r];
  Alignment alignment = align(report.place.aligner, rows, count, end_column, align_costs, true);
  Placement placement = read_placement(report, alignment, low, count, old_offset);
  placement.aligned = alignment.found;
  placement.lead = unshifted <= never ? align_costs.pair_high : alignment.score - unshifted;
  return placement;
}

Placement place_return(PairReport& report, std::uint64_t low, std::uint64_t last) {
  if (last < low) return Placement{};
  low = std::max(low, last + 1 > most_align_rows ? last + 1 - most_align_rows : 0);
  std::int64_t old_offset = report.offset;
  std::size_t count = fill_rows(report, low, low, last, last, old_offset, 0, false);
  if (count == 0) return Placement{};
  Alignment alignment = align(report.place.aligner, report.place.rows, count, 0, return_costs);
  if (!alignment.found || alignment.move == AlignMove::none) return Placement{};
  // One text moved, or two swapped: a change and its way back, nothing more.
  bool swapped = alignment.move == AlignMove::swap && alignment.changes == 1;
  bool moved = alignment.changes == 2 &&
               ((alignment.move == AlignMove::original_alone && alignment.last_move == AlignMove::translation_alone) ||
                (alignment.move == AlignMove::translation_alone && alignment.last_move == AlignMove::original_alone));
  if (!swapped && !moved) return Placement{};
  // Against the pairs as written all the way.
  float as_written = 0;
  for (std::size_t r = 0; r < count; ++r) {
    float score = report.place.rows[r].pair[align_band];
    if (score <= never) return Placement{};
    as_written += std::clamp(score, return_costs.pair_low, return_costs.pair_high);
  }
  Placement placement = read_placement(report, alignment, low, count, old_offset);
  placement.aligned = true;
  placement.lead = alignment.score - as_written;
  placement.back_pair = low + alignment.back_row;
  // A text moved: the original without a partner and the translation without
  // one further on are each other's, which the path does not weigh.
  if (moved) {
    bool moved_down = alignment.move == AlignMove::original_alone;
    std::int64_t original = static_cast<std::int64_t>(moved_down ? low + alignment.row : low + alignment.back_row - 1);
    std::int64_t translation = static_cast<std::int64_t>(moved_down ? low + alignment.back_row - 1 : low + alignment.row) + old_offset;
    float own = whole_score(report, original, translation);
    placement.lead += std::max(0.0f, std::min(own, return_costs.pair_high));
  }
  return placement;
}

}  // namespace linemend
