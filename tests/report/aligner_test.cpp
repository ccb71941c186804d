// The aligner on small score arrays made by hand: each move where it is the
// best, texts alike that fit the change at several places, and the column
// the path must end at.
#include "report/aligner.h"

#include <gtest/gtest.h>

#include <vector>

namespace linemend {
namespace {

constexpr float right = 8.0f;   // a true pair's score
constexpr float wrong = -3.0f;  // a text with another's translation

// Rows whose originals match the translations `shift(r)` ahead of their own
// as written: `right` there, `wrong` at every other column.
template <typename Shift>
std::vector<AlignRow> rows_matching(std::size_t count, Shift shift) {
  std::vector<AlignRow> rows(count);
  for (std::size_t r = 0; r < count; ++r) {
    for (int k = 0; k < align_columns; ++k) {
      rows[r].pair[k] = k - align_band == shift(r) ? right : wrong;
      rows[r].with_two_translations[k] = rows[r].two_originals[k] = never;
      rows[r].translation_repeats[k] = false;
    }
  }
  return rows;
}

struct MoveCase {
  const char* name;
  AlignMove move;
  int end_column;
  std::uint32_t row;  // where the change is made
};

class AlignerMoves : public testing::TestWithParam<MoveCase> {};

// Twenty originals; the change at row 9. A translation lost or an original
// without a partner takes the pairs one column back, a translation too many
// one on; two originals joined into one translation (or one split over two)
// fit the joined scores at row 9 alone.
TEST_P(AlignerMoves, TheChangeIsTheMoveThatExplainsTheScores) {
  const MoveCase& c = GetParam();
  // A text of the translation lost at 9 leaves original 9 without a
  // partner; one too many at 9 pairs original 9 with translation 10.
  bool lost = c.move == AlignMove::original_alone;
  std::vector<AlignRow> rows =
      rows_matching(20, [&](std::size_t r) { return r < 9 || (lost && r == 9) ? 0 : c.end_column; });
  if (lost) rows[9].pair[align_band] = wrong;
  if (c.move == AlignMove::two_originals) {
    // Originals 9 and 10 with translation 9: 11 on match one back, and 10
    // matches nothing of its own.
    rows = rows_matching(20, [](std::size_t r) { return r <= 10 ? 0 : -1; });
    rows[9].pair[align_band] = rows[10].pair[align_band] = wrong;
    rows[9].two_originals[align_band] = right;
  } else if (c.move == AlignMove::two_translations) {
    rows = rows_matching(20, [](std::size_t r) { return r < 10 ? 0 : 1; });
    rows[9].pair[align_band] = wrong;
    rows[9].with_two_translations[align_band] = right;
  }
  AlignerState state;
  Alignment alignment = align(state, rows.data(), rows.size(), c.end_column);
  ASSERT_TRUE(alignment.found);
  EXPECT_EQ(alignment.move, c.move);
  EXPECT_EQ(alignment.row, c.row);
  EXPECT_EQ(alignment.column, 0);
  EXPECT_EQ(alignment.candidate_count, 1);
  EXPECT_GT(alignment.margin, 4.0f);
}

const MoveCase move_cases[] = {
    {"translation_lost", AlignMove::original_alone, -1, 9},
    {"translation_too_many", AlignMove::translation_alone, 1, 9},
    {"two_originals_for_one", AlignMove::two_originals, -1, 9},
    {"one_original_for_two", AlignMove::two_translations, 1, 9},
};
INSTANTIATE_TEST_SUITE_P(Moves, AlignerMoves, testing::ValuesIn(move_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// No change: the pairs as written, and no move is named.
TEST(AlignerTest, PairsThatMatchAsWrittenHaveNoChange) {
  std::vector<AlignRow> rows = rows_matching(30, [](std::size_t) { return 0; });
  AlignerState state;
  Alignment alignment = align(state, rows.data(), rows.size(), 0);
  ASSERT_TRUE(alignment.found);
  EXPECT_EQ(alignment.move, AlignMove::none);
  EXPECT_FLOAT_EQ(alignment.score, 30 * right);
}

// A repeated original is the likelier one without a partner: of two copies,
// the second, though both fit the scores alike.
TEST(AlignerTest, AnOriginalWrittenTwiceIsTheCopyWithoutAPartner) {
  std::vector<AlignRow> rows = rows_matching(16, [](std::size_t r) { return r < 8 ? 0 : -1; });
  rows[7].pair[align_band - 1] = rows[7].pair[align_band];  // the first copy fits its translation both ways
  rows[8].original_repeats = true;
  rows[8].pair[align_band] = right;  // and the second copy fits it too
  AlignerState state;
  Alignment alignment = align(state, rows.data(), rows.size(), -1);
  EXPECT_EQ(alignment.move, AlignMove::original_alone);
  EXPECT_EQ(alignment.row, 8u);
}

// Texts that fit at every column alike (a row of the same name) cannot say
// where the change is: a text without a partner at any of 5 to 12 fits the
// same. It is named at the last place it fits, the pairs after it surely
// wrong, with the other places as candidates, at most three.
TEST(AlignerTest, TextsAlikeGiveTheLastPlaceAndTheOthersAsCandidates) {
  std::vector<AlignRow> rows = rows_matching(20, [](std::size_t r) { return r < 6 ? 0 : -1; });
  for (std::size_t r = 6; r < 12; ++r) rows[r].pair[align_band] = right;  // alike at both columns
  AlignerState state;
  Alignment alignment = align(state, rows.data(), rows.size(), -1);
  ASSERT_EQ(alignment.move, AlignMove::original_alone);
  EXPECT_EQ(alignment.row, 12u);
  EXPECT_EQ(alignment.candidates[0], 12u);
  EXPECT_EQ(alignment.candidate_count, most_candidates);
  for (int n = 1; n < alignment.candidate_count; ++n) {
    EXPECT_GE(alignment.candidates[n], 5u);
    EXPECT_LT(alignment.candidates[n], 12u);
  }
  EXPECT_NEAR(alignment.margin, 0.0f, 1e-3f);
}

// The end column binds: the same scores ending at the pairs as written
// take no change, however the last pairs lean.
TEST(AlignerTest, ThePathEndsAtTheColumnAsked) {
  std::vector<AlignRow> rows = rows_matching(12, [](std::size_t r) { return r < 10 ? 0 : 1; });
  AlignerState state;
  EXPECT_EQ(align(state, rows.data(), rows.size(), 0).move, AlignMove::none);
  Alignment shifted = align(state, rows.data(), rows.size(), 1);
  EXPECT_EQ(shifted.move, AlignMove::translation_alone);
  EXPECT_EQ(shifted.row, 10u);
}

// At the end of the files, translations left after the last row end the
// path: with them the pairs as written need no change (a text left over),
// and a change has the pairs it makes after it counted.
TEST(AlignerTest, TranslationsAfterTheLastRowEndThePathAtTheEnd) {
  std::vector<AlignRow> rows = rows_matching(12, [](std::size_t) { return 0; });
  AlignerState state;
  Alignment left = align(state, rows.data(), rows.size(), 1, AlignCosts{}, true);
  ASSERT_TRUE(left.found);
  EXPECT_EQ(left.move, AlignMove::translation_alone);
  EXPECT_EQ(left.row, 12u);  // after the last original
  EXPECT_EQ(left.pairs_after, 0u);
  // A translation too many at row 9: three pairs after it.
  rows = rows_matching(12, [](std::size_t r) { return r < 9 ? 0 : 1; });
  Alignment shifted = align(state, rows.data(), rows.size(), 1, AlignCosts{}, true);
  EXPECT_EQ(shifted.move, AlignMove::translation_alone);
  EXPECT_EQ(shifted.row, 9u);
  EXPECT_EQ(shifted.pairs_after, 3u);
  // Without translations after, the path cannot end past the last row.
  rows = rows_matching(12, [](std::size_t) { return 0; });
  Alignment inside = align(state, rows.data(), rows.size(), 1);
  EXPECT_LT(inside.row, 12u);
}

// Two originals with each other's translations: with swaps looked for, one
// move that comes back to the column it left; without, the pairs as
// written (a change and its way back cost more than two wrong pairs).
TEST(AlignerTest, TwoTextsSwappedAreOneMoveWhereSwapsAreLookedFor) {
  std::vector<AlignRow> rows = rows_matching(16, [](std::size_t) { return 0; });
  rows[7].pair[align_band] = rows[8].pair[align_band] = wrong;
  rows[7].pair[align_band + 1] = rows[8].pair[align_band - 1] = right;
  AlignerState state;
  EXPECT_EQ(align(state, rows.data(), rows.size(), 0).move, AlignMove::none);
  AlignCosts costs;
  costs.swap = swap_cost;
  Alignment swapped = align(state, rows.data(), rows.size(), 0, costs);
  EXPECT_EQ(swapped.move, AlignMove::swap);
  EXPECT_EQ(swapped.row, 7u);
  EXPECT_EQ(swapped.last_move, AlignMove::swap);
  EXPECT_EQ(swapped.back_row, 9u);
  EXPECT_EQ(swapped.changes, 1u);
}

// Rows where no change may be made keep the change out of them.
TEST(AlignerTest, NoChangeWhereNoneMayBeMade) {
  std::vector<AlignRow> rows = rows_matching(20, [](std::size_t r) { return r < 9 ? 0 : -1; });
  for (std::size_t r = 5; r < 12; ++r) rows[r].may_change = false;
  AlignerState state;
  Alignment alignment = align(state, rows.data(), rows.size(), -1);
  ASSERT_TRUE(alignment.found);
  EXPECT_TRUE(alignment.row < 5 || alignment.row >= 12) << alignment.row;
}

// The place named among the fits of a change: the fittest where it stands
// out; where the fittest is the edge of places that fit about as well (the
// last of a row of alike texts), one nearer their middle, which is more
// often the right one or next to it; never one further than place_near, nor
// one that cannot be.
TEST(AlignerTest, TheLikeliestPlaceWeighsItsNeighbours) {
  const struct {
    const char* name;
    std::vector<float> fits;
    std::size_t best, expected;
  } cases[] = {
      {"a best that stands out", {0, 0, 0, 20, 0, 0, 0}, 3, 3},
      {"the edge of a plateau", {0, 10, 10, 10, 10, 10.5f, 0, 0}, 5, 3},
      {"a plateau wider than the reach", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10.5f}, 9, 7},
      {"a near one that cannot be", {0, never, never, 10, 10.2f, 0}, 4, 4},
      {"the first place of a plateau", {10.5f, 10, 10, 10, 10}, 0, 2},
      {"the first place, alone", {10.5f, 10, 0, 0, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t named = likeliest_place(c.fits.data(), c.fits.size(), c.best);
    EXPECT_EQ(named, c.expected);
    EXPECT_LE(named > c.best ? named - c.best : c.best - named, place_near);
  }
}

}  // namespace
}  // namespace linemend
