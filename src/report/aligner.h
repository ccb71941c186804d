// The aligner: a banded dynamic-programming alignment of a stretch of
// originals with the translations near them, which decides where the pairs
// slipped and what happened there. Pure code over the scores it is given
// (the caller scores the pairs), so that it can be driven by hand.
//
// A state is (a, c): `a` originals of the stretch taken, and the
// translations taken ahead of the pairs as written by `c` (the band's
// column, -align_band to align_band). A move takes the next texts:
//   pair                 one original with one translation (1-1);
//   original_alone       an original without a partner (1-0: its
//                        translation missing, or it is one too many);
//   translation_alone    a translation without a partner (0-1: one too many);
//   two_originals        two originals with one translation (2-1: a
//                        translation joined, or an original split);
//   two_translations     one original with two translations (1-2: a
//                        translation split, or an original joined);
//   swap                 two originals with the translations of each
//                        other (2-2 crossed: two texts swapped).
// The path starts at column 0 (the pairs as written) and ends at the column
// the caller names; the first move that leaves the pairs as written is the
// change.
#ifndef LINEMEND_REPORT_ALIGNER_H_
#define LINEMEND_REPORT_ALIGNER_H_

#include <cstddef>
#include <cstdint>

#include "report/report_tuning.h"

namespace linemend {

// The band's columns.
constexpr int align_columns = 2 * align_band + 1;

// A score that no path takes.
constexpr float never = -1e30f;

enum class AlignMove : std::uint8_t {
  none,  // the start, or a state no path reaches
  pair,
  original_alone,
  translation_alone,
  two_originals,
  two_translations,
  swap,  // two originals with each other's translations (2-2, crossed)
};

// What one original gives the aligner. Column c is the translation c ahead
// of the original's own as written; `never` where a move cannot be made.
struct AlignRow {
  float pair[align_columns];              // the original with translation c
  float with_two_translations[align_columns];  // the original with translations c and c + 1 joined
  float two_originals[align_columns];     // this original and the next, joined, with translation c
  bool translation_repeats[align_columns];  // translation c is the same text as the one before it
  bool original_repeats = false;          // the original is the same text as the one before it
  bool may_change = true;                 // a move other than pair may be made here
};

// The change on the best path, and the places that fit it nearly as well.
struct Alignment {
  bool found = false;        // a path reaches the end column
  float score = never;       // the best path's
  AlignMove move = AlignMove::none;  // the change: its move...
  std::uint32_t row = 0;             // ...the original it takes first...
  int column = 0;                    // ...and the column it leaves
  // The rows where the same move, from the same column, fits within
  // candidate_margin of the best, the best first; the change's own row
  // among them.
  std::uint32_t candidates[most_candidates] = {};
  int candidate_count = 0;
  float margin = 0;  // the best path over the best that makes the change at another row
  std::uint32_t pairs_after = 0;  // the pairs the best path makes after the change
  // The last change on the best path, and the row after it, from which the
  // path keeps its column to the end (the pairs right again after a text
  // moved, or a swap).
  AlignMove last_move = AlignMove::none;
  std::uint32_t back_row = 0;
  std::uint32_t changes = 0;  // the moves on the best path that are not pairs
};

// The state the aligner works in, kept by its caller (about 40 KB).
struct AlignerState {
  float forward[most_align_rows + 1][align_columns];
  float backward[most_align_rows + 1][align_columns];
  AlignMove came_by[most_align_rows + 1][align_columns];
  bool translations_after = false;  // as align was told
  // After align finds a change: the best path that makes the same move,
  // from the same column, at each row; `never` where none can.
  float fits[most_align_rows];
};

// Aligns `count` rows (at most most_align_rows) from column 0 to
// `end_column`. With `translations_after` (the end of the files), the path
// may take translations without a partner after the last row too.
Alignment align(AlignerState& state, const AlignRow* rows, std::size_t count, int end_column,
                const AlignCosts& costs = {}, bool translations_after = false);

// Of `count` places whose fits (the log of how likely each is) are
// `fits`, `best` the fittest, the one to name: the fittest, or one within
// place_near of it whose neighbours fit nearly as well (see place_near).
std::size_t likeliest_place(const float* fits, std::size_t count, std::size_t best);

// After align: the best path that makes `move` from state (`row`,
// `column`); `never` when none can.
float path_through(const AlignerState& state, const AlignRow* rows, std::size_t count, AlignMove move,
                   std::size_t row, int column, const AlignCosts& costs = {});

}  // namespace linemend

#endif  // LINEMEND_REPORT_ALIGNER_H_
