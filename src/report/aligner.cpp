// The aligner's forward and backward passes over the band, and the change
// read off the best path.
#include "report/aligner.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace linemend {

namespace {

// Path scores this near are taken for the same.
constexpr float tie_width = 1e-4f;

constexpr int column_index(int column) { return column + align_band; }

bool in_band(int column) { return column >= -align_band && column <= align_band; }

// Where move `move` from state (a, c) leads.
struct Destination {
  std::size_t row;
  int column;
};

Destination destination(AlignMove move, std::size_t a, int c) {
  switch (move) {
    case AlignMove::pair: return {a + 1, c};
    case AlignMove::original_alone: return {a + 1, c - 1};
    case AlignMove::translation_alone: return {a, c + 1};
    case AlignMove::two_originals: return {a + 2, c - 1};
    case AlignMove::two_translations: return {a + 1, c + 1};
    case AlignMove::swap: return {a + 2, c};
    case AlignMove::none: break;
  }
  assert(false);
  return {a, c};
}

// Where the state move `move` led to `(a, c)` came from.
Destination origin(AlignMove move, std::size_t a, int c) {
  switch (move) {
    case AlignMove::pair: return {a - 1, c};
    case AlignMove::original_alone: return {a - 1, c + 1};
    case AlignMove::translation_alone: return {a, c - 1};
    case AlignMove::two_originals: return {a - 2, c + 1};
    case AlignMove::two_translations: return {a - 1, c - 1};
    case AlignMove::swap: return {a - 2, c};
    case AlignMove::none: break;
  }
  assert(false);
  return {a, c};
}

constexpr AlignMove moves[] = {AlignMove::pair,          AlignMove::original_alone,   AlignMove::translation_alone,
                               AlignMove::two_originals, AlignMove::two_translations, AlignMove::swap};

// What move `move` from state (a, c) scores; `never` where it cannot be
// made (out of the band or the rows, or a change where none may be).
float gain(const AlignerState& state, const AlignRow* rows, std::size_t count, const AlignCosts& costs,
           AlignMove move, std::size_t a, int c) {
  Destination to = destination(move, a, c);
  if (to.row > count || !in_band(to.column)) return never;
  // After the last row, only translations left without a partner, at the
  // end of the files.
  if (a == count) return move == AlignMove::translation_alone && state.translations_after ? costs.translation_alone : never;
  const AlignRow& row = rows[a];
  int k = column_index(c);
  auto clipped = [&](float score) { return score <= never ? never : std::clamp(score, costs.pair_low, costs.pair_high); };
  if (move == AlignMove::pair) return clipped(row.pair[k]);
  if (!row.may_change) return never;
  switch (move) {
    case AlignMove::original_alone: return row.original_repeats ? costs.original_repeated : costs.original_alone;
    case AlignMove::translation_alone:
      return row.translation_repeats[k] ? costs.translation_repeated : costs.translation_alone;
    case AlignMove::two_originals: {
      float score = clipped(row.two_originals[k]);
      return score <= never ? never : score + costs.two_originals;
    }
    case AlignMove::two_translations: {
      float score = clipped(row.with_two_translations[k]);
      return score <= never ? never : score + costs.two_translations;
    }
    case AlignMove::swap: {
      // This original with the next one's translation, and the next with
      // this one's.
      if (costs.swap <= never || !in_band(c + 1) || !in_band(c - 1) || !rows[a + 1].may_change) return never;
      float first = clipped(row.pair[k + 1]), second = clipped(rows[a + 1].pair[k - 1]);
      return first <= never || second <= never ? never : first + second + costs.swap;
    }
    default: break;
  }
  return never;
}

}  // namespace

Alignment align(AlignerState& state, const AlignRow* rows, std::size_t count, int end_column,
                const AlignCosts& costs, bool translations_after) {
  assert(count <= most_align_rows && in_band(end_column));
  Alignment result;
  state.translations_after = translations_after;
  for (std::size_t a = 0; a <= count; ++a)
    for (int k = 0; k < align_columns; ++k) {
      state.forward[a][k] = state.backward[a][k] = never;
      state.came_by[a][k] = AlignMove::none;
    }
  state.forward[0][column_index(0)] = 0;
  // Forward: a state's score is final once the rows before it and the
  // columns before it in its row have pushed theirs (a translation alone
  // stays in the row, one column on).
  for (std::size_t a = 0; a <= count; ++a)
    for (int c = -align_band; c <= align_band; ++c) {
      float here = state.forward[a][column_index(c)];
      if (here <= never) continue;
      for (AlignMove move : moves) {
        float score = gain(state, rows, count, costs, move, a, c);
        if (score <= never) continue;
        Destination to = destination(move, a, c);
        float& there = state.forward[to.row][column_index(to.column)];
        // Of paths that fit the same (texts alike), the one that keeps the
        // pairs as written longest: the pairs are surely wrong only after
        // the last place the change fits.
        bool tie = there > never && std::fabs(here + score - there) <= tie_width;
        if (here + score > there + tie_width || (tie && move != AlignMove::pair)) {
          there = here + score;
          state.came_by[to.row][column_index(to.column)] = move;
        }
      }
    }
  // Backward, the same the other way: the best from each state to the end.
  state.backward[count][column_index(end_column)] = 0;
  for (std::size_t a = count + 1; a-- > 0;)
    for (int c = align_band; c >= -align_band; --c) {
      float& here = state.backward[a][column_index(c)];
      for (AlignMove move : moves) {
        float score = gain(state, rows, count, costs, move, a, c);
        if (score <= never) continue;
        Destination to = destination(move, a, c);
        float rest = state.backward[to.row][column_index(to.column)];
        if (rest > never) here = std::max(here, score + rest);
      }
    }
  result.score = state.forward[count][column_index(end_column)];
  if (result.score <= never) return result;
  result.found = true;
  // Back along the best path: the change is the move nearest the start that
  // is not a pair as written.
  std::size_t a = count;
  int c = end_column;
  std::uint32_t pairs_seen = 0;  // pair moves after the one looked at
  while (state.came_by[a][column_index(c)] != AlignMove::none) {
    AlignMove move = state.came_by[a][column_index(c)];
    Destination from = origin(move, a, c);
    if (move != AlignMove::pair && result.last_move == AlignMove::none) {
      result.last_move = move;
      result.back_row = static_cast<std::uint32_t>(a);
    }
    if (!(move == AlignMove::pair && from.column == 0)) {
      result.move = move;
      result.row = static_cast<std::uint32_t>(from.row);
      result.column = from.column;
      result.pairs_after = pairs_seen;
    }
    pairs_seen += move == AlignMove::pair;
    result.changes += move != AlignMove::pair;
    a = from.row;
    c = from.column;
  }
  assert(a == 0 && c == 0);
  if (result.move == AlignMove::none) return result;
  // The same move at every other row, from the same column: the best path
  // through each, and those that fit about as well, after the change's own.
  result.candidates[0] = result.row;
  result.candidate_count = 1;
  float totals[most_candidates] = {result.score};
  float second = never;
  for (std::size_t r = 0; r < count; ++r) {
    float total = r == result.row ? result.score
                                  : path_through(state, rows, count, result.move, r, result.column, costs);
    state.fits[r] = total;
    if (r == result.row || total <= never) continue;
    second = std::max(second, total);
    if (total < result.score - costs.candidate_margin) continue;
    // Into the list, best first, at most most_candidates of them.
    int at = result.candidate_count;
    while (at > 1 && totals[at - 1] < total) --at;
    if (at >= most_candidates) continue;
    for (int k = std::min(result.candidate_count, most_candidates - 1); k > at; --k) {
      totals[k] = totals[k - 1];
      result.candidates[k] = result.candidates[k - 1];
    }
    totals[at] = total;
    result.candidates[at] = static_cast<std::uint32_t>(r);
    result.candidate_count = std::min(result.candidate_count + 1, most_candidates);
  }
  result.margin = second <= never ? costs.pair_high : result.score - second;
  return result;
}

std::size_t likeliest_place(const float* fits, std::size_t count, std::size_t best) {
  assert(best < count);
  auto near_from = [&](std::size_t r) { return r > place_near ? r - place_near : 0; };
  auto near_to = [&](std::size_t r) { return std::min(count - 1, r + static_cast<std::size_t>(place_near)); };
  // exp(-x), as one over the first five terms of exp(x)'s series: within 1%
  // up to x = 1 and 5% at 2, where the weights count. Plain arithmetic gives
  // the same on every platform, where the maths libraries' exp need not.
  auto weight = [&](std::size_t r) {
    if (fits[r] <= never) return 0.0f;
    float x = (fits[best] - fits[r]) / place_temper;
    return 1 / (1 + x * (1 + x * (0.5f + x * (1.0f / 6 + x / 24))));
  };
  std::size_t found = best;
  float most = 0;
  for (std::size_t r = near_from(best); r <= near_to(best); ++r) {
    float chance = place_exact * weight(r);
    for (std::size_t q = near_from(r); q <= near_to(r); ++q) chance += weight(q);
    if (chance > most * (1 + 1e-6f)) {
      most = chance;
      found = r;
    }
  }
  return found;
}

float path_through(const AlignerState& state, const AlignRow* rows, std::size_t count, AlignMove move,
                   std::size_t row, int column, const AlignCosts& costs) {
  if (row > count || !in_band(column)) return never;
  float before = state.forward[row][column_index(column)];
  float score = gain(state, rows, count, costs, move, row, column);
  if (before <= never || score <= never) return never;
  Destination to = destination(move, row, column);
  float after = state.backward[to.row][column_index(to.column)];
  return after <= never ? never : before + score + after;
}

}  // namespace linemend
