// The pairing report on a small program's messages: silence while the pairs
// match, one finding where a slip shifts them, the place it names, and the
// same findings however the pairs come in batches.
#include "report/pair_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "message_pairs.h"

namespace {

using namespace linemend;

// The two files of a translation, one text a line (line k + 1 holds text k).
struct Files {
  std::vector<std::string> original, translation;
};

Files unchanged(std::size_t copies = 1) {
  Files files;
  for (std::size_t copy = 0; copy < copies; ++copy) {
    for (const auto& pair : test::message_pairs()) {
      files.original.emplace_back(pair.original);
      files.translation.emplace_back(pair.translation);
    }
  }
  return files;
}

// What the report found, its findings as they were kept.
struct Found {
  std::vector<Finding> findings;
  std::uint64_t shifts = 0;
};

// Runs the report on the pairs the files make, `batch` pairs at a time,
// calling `after` with the report and the pairs taken after each batch; the
// report as it ended.
PairReportPointer run_report(const Files& files, std::size_t batch = 256, const ReportSettings& settings = {},
                             const std::function<void(const PairReport&, std::size_t)>& after = {}) {
  PairReportPointer report = create_pair_report(settings);
  std::size_t pairs = std::min(files.original.size(), files.translation.size());
  std::vector<KeptLine> originals(batch), translations(batch);
  for (std::size_t at = 0; at < pairs; at += batch) {
    std::size_t count = std::min(batch, pairs - at);
    // Each batch gets copies of its texts, gone after the call, as the
    // reader's buffer would be reused.
    std::vector<std::string> copies;
    copies.reserve(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
      copies.push_back(files.original[at + k]);
      originals[k] = KeptLine{copies.back(), at + k + 1};
      copies.push_back(files.translation[at + k]);
      translations[k] = KeptLine{copies.back(), at + k + 1};
    }
    add_pairs(*report, originals.data(), translations.data(), count, at + count == pairs);
    if (after) after(*report, at + count);
    for (auto& copy : copies) std::fill(copy.begin(), copy.end(), '#');
  }
  // The first texts one file has beyond the last pair, as a run hands them
  // on.
  bool original_left = files.original.size() > pairs;
  const std::vector<std::string>& longer = original_left ? files.original : files.translation;
  std::vector<KeptLine> left;
  for (std::size_t k = pairs; k < longer.size() && left.size() < align_band; ++k)
    left.push_back(KeptLine{longer[k], k + 1});
  finish_report(*report, TextsLeft{longer.size() > pairs, original_left, left.data(), left.size()});
  return report;
}

// What the report found on the files, `batch` pairs at a time.
Found report_on(const Files& files, std::size_t batch = 256) {
  PairReportPointer report = run_report(files, batch);
  return Found{{report->findings, report->findings + report->finding_count}, report->shifts_found};
}

std::vector<Finding> of_kind(const Found& found, FindingKind kind) {
  std::vector<Finding> kept;
  for (const Finding& finding : found.findings)
    if (finding.kind == kind) kept.push_back(finding);
  return kept;
}

TEST(PairReportTest, MatchingPairsGiveNoFinding) {
  for (std::size_t batch : {1, 7, 64, 1000}) {
    Found found = report_on(unchanged(3), batch);
    EXPECT_TRUE(found.findings.empty()) << "batches of " << batch << ": a finding at original line "
                                        << found.findings[0].original_line;
  }
}

TEST(PairReportTest, TextsThatHaveNothingToDoWithEachOtherGiveNoFinding) {
  // Each original with the translation of another message: nothing ever
  // matched, so nothing stopped matching.
  Files files = unchanged(3);
  std::reverse(files.translation.begin(), files.translation.end());
  EXPECT_TRUE(report_on(files).findings.empty());
  std::rotate(files.translation.begin(), files.translation.begin() + 37, files.translation.end());
  EXPECT_TRUE(report_on(files).findings.empty());
}

// Where text `k` (0-based) of `texts` is.
std::vector<std::string>::iterator at(std::vector<std::string>& texts, std::size_t k) {
  return texts.begin() + static_cast<long>(k);
}

using test::Slip;

struct SlipCase {
  const char* name;
  Slip slip;
  std::size_t at;
};

// A failing case prints as its name and place, not as bytes.
void PrintTo(const SlipCase& c, std::ostream* out) {
  *out << c.name << " (" << test::slip_name(c.slip) << " at text " << c.at << ")";
}

// Makes the slip; yields the first pair that is wrong after it (0-based).
std::size_t make_slip(Files& files, Slip slip, std::size_t at) {
  return test::make_slip(files.original, files.translation, slip, at);
}

class SlipTable : public testing::TestWithParam<SlipCase> {};

const SlipCase slip_cases[] = {
    {"translation_lost_early", Slip::translation_lost, 24},
    {"translation_lost", Slip::translation_lost, 57},
    {"translation_lost_late", Slip::translation_lost, 96},
    {"translation_doubled", Slip::translation_doubled, 40},
    {"translation_doubled_late", Slip::translation_doubled, 90},
    {"translations_joined", Slip::translations_joined, 33},
    {"translations_joined_late", Slip::translations_joined, 85},
    {"translation_split", Slip::translation_split, 44},
    {"translation_split_late", Slip::translation_split, 101},
    {"original_lost", Slip::original_lost, 50},
    {"original_lost_late", Slip::original_lost, 88},
    {"original_doubled", Slip::original_doubled, 66},
    {"original_split", Slip::original_split, 46},
    {"original_split_late", Slip::original_split, 96},
    // Among the last texts, with only a few pairs after the slip.
    {"translation_lost_among_the_last", Slip::translation_lost, 110},
    {"translation_split_among_the_last", Slip::translation_split, 112},
    // Among the last five of the 118: the pairs after it and the texts one
    // file has left are weighed as one path.
    {"translation_lost_fourth_from_the_end", Slip::translation_lost, 114},
    {"translation_doubled_third_from_the_end", Slip::translation_doubled, 115},
    {"translations_joined_fourth_from_the_end", Slip::translations_joined, 114},
    {"translation_split_third_from_the_end", Slip::translation_split, 115},
    {"original_lost_fourth_from_the_end", Slip::original_lost, 114},
};

TEST_P(SlipTable, OneShiftNamesAPairNearTheFirstWrongOne) {
  const SlipCase& c = GetParam();
  Files files = unchanged();
  std::size_t first_wrong = make_slip(files, c.slip, c.at);
  for (std::size_t batch : {1, 50, 256}) {
    SCOPED_TRACE("batches of " + std::to_string(batch));
    Found found = report_on(files, batch);
    std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(found.shifts, 1u);
    EXPECT_TRUE(of_kind(found, FindingKind::aligned_again).empty());
    const Finding& shift = shifts[0];
    // Line k + 1 holds text k in both files up to the slip.
    long named = static_cast<long>(shift.original_line) - 1;
    EXPECT_LE(std::labs(named - static_cast<long>(first_wrong)), 2) << "named original line " << shift.original_line;
    // The pair named is a pair as written: an original and the translation
    // on the same line.
    EXPECT_EQ(shift.translation_line, shift.original_line);
    // The file that lost a text, and the stretch of its lines where it went.
    bool original_side = c.slip == Slip::original_lost || c.slip == Slip::translation_doubled ||
                         c.slip == Slip::translation_split;
    EXPECT_EQ(shift.lost_on_original, original_side);
    EXPECT_LE(shift.look_after, c.at + 1);
    EXPECT_GE(shift.look_before, c.at + 1);
    // The text to look at and what happened to it: the translation is
    // blamed unless the original shows a text twice or split in two; an
    // original that lost one reads as a translation that gained one; two
    // translations joined are named as such.
    Direction expected = c.slip == Slip::original_doubled     ? Direction::original_extra
                         : c.slip == Slip::original_split      ? Direction::original_split
                         : c.slip == Slip::translations_joined ? Direction::translation_joined
                         : original_side                       ? Direction::translation_extra
                                                               : Direction::translation_missing;
    EXPECT_EQ(shift.direction, expected) << "shift at original line " << shift.original_line;
    // A translation split in two: its second half is the text too many.
    if (c.slip == Slip::translation_split) {
      EXPECT_EQ(shift.direction_line, first_wrong + 1);
    }
    EXPECT_LE(std::labs(static_cast<long>(shift.direction_line) - static_cast<long>(first_wrong + 1)), 2)
        << "named line " << shift.direction_line;
  }
}

INSTANTIATE_TEST_SUITE_P(Slips, SlipTable, testing::ValuesIn(slip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last two translations joined in one line: no pair is left after it to
// tell the shift, but the line's halves fit the last two originals. The
// fixture cut after each of its last 40 texts.
TEST(PairReportTest, TheLastTwoTranslationsJoinedAreNamedAJoin) {
  const Files files = unchanged();
  std::size_t tried = 0, named = 0;
  for (std::size_t texts = files.original.size() - 40; texts <= files.original.size(); ++texts) {
    Files slipped{{files.original.begin(), files.original.begin() + static_cast<long>(texts)},
                  {files.translation.begin(), files.translation.begin() + static_cast<long>(texts)}};
    make_slip(slipped, Slip::translations_joined, texts - 2);
    std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
    ++tried;
    named += shifts.size() == 1 && shifts[0].direction == Direction::translation_joined &&
             shifts[0].direction_line == texts - 1;
  }
  // 8 without the halves; labels of a word or two fit as well alone.
  EXPECT_GE(named, 15u) << named << " of " << tried;
}

// The last text lost, or written twice: every pair is right, and what one
// file has left says where the slip is (the count of those texts), not a
// shift. Nor is one when the last texts are not translated yet, or the
// translation has a text more at its end.
TEST(PairReportTest, TextsLeftAtTheEndAreNoShift) {
  const std::size_t last = unchanged().original.size() - 1;
  for (Slip slip : {Slip::translation_lost, Slip::translation_doubled, Slip::original_lost}) {
    SCOPED_TRACE(test::slip_name(slip));
    Files files = unchanged();
    make_slip(files, slip, last);
    EXPECT_TRUE(report_on(files).findings.empty());
  }
  for (std::size_t untranslated : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(untranslated) + " texts not translated yet");
    Files files = unchanged();
    files.translation.resize(files.translation.size() - untranslated);
    EXPECT_TRUE(report_on(files).findings.empty());
  }
  for (const char* added : {"Übersetzt von M. Keller", "Datei öffnen"}) {
    SCOPED_TRACE(std::string("added at the end: ") + added);
    Files files = unchanged();
    files.translation.emplace_back(added);
    EXPECT_TRUE(report_on(files).findings.empty());
  }
}

// An original split over two lines at a space past its middle is named so,
// not as a translation missing, though a half fits the translation about as
// well as the two do, with the other half without a partner, nor as two
// translations joined. Where its halves look cut as a sentence does (the
// first begins in upper case and ends without end punctuation, the second
// goes on in lower case), in 85 in 100 of the fixture's places at least (61
// when the halves were judged as a join would be, 80 when only two
// originals for one translation were taken for the halves). Wherever it is
// split ("  --help     display this" and "help and exit\\n"), where its
// halves end and begin as the texts near them seldom do: 85 of 146, and 11
// in 20 at least (67 when only halves cut as a sentence looked cut).
TEST(PairReportTest, AnOriginalSplitOverTwoLinesIsNamedSo) {
  const Files files = unchanged(2);
  const struct {
    bool sentence;          // only texts cut as a sentence: upper case first, lower case after the cut
    std::size_t in_twenty;  // named so in 20 at least
  } cases[] = {{true, 17}, {false, 11}};
  for (const auto& c : cases) {
    std::size_t tried = 0, named = 0;
    for (std::size_t place = 4; place + 4 < files.original.size(); ++place) {
      const std::string& text = files.original[place];
      std::size_t space = text.find(' ', text.size() / 2);
      if (space == std::string::npos || space + 1 == text.size()) continue;
      if (c.sentence &&
          (!(text[0] >= 'A' && text[0] <= 'Z') || !(text[space + 1] >= 'a' && text[space + 1] <= 'z') ||
           std::string_view(".:?!)]\"'>;,").find(text[space - 1]) != std::string_view::npos))
        continue;
      Files slipped = files;
      make_slip(slipped, Slip::original_split, place);
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      ++tried;
      named += !shifts.empty() && shifts[0].direction == Direction::original_split;
    }
    EXPECT_GE(20 * named, c.in_twenty * tried)
        << (c.sentence ? "cut as a sentence: " : "anywhere: ") << named << " of " << tried;
  }
  // Two whole originals whose translations were joined seldom look cut: 8
  // of 227 places (none when only halves cut as a sentence looked cut; 18
  // when texts near that end otherwise counted as ending alike).
  std::size_t tried = 0, split = 0;
  for (std::size_t place = 4; place + 5 < files.original.size(); ++place) {
    Files slipped = files;
    make_slip(slipped, Slip::translations_joined, place);
    std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
    ++tried;
    split += !shifts.empty() && shifts[0].direction == Direction::original_split;
  }
  EXPECT_LE(20 * split, tried) << "joins named split originals: " << split << " of " << tried;
}

// A text lost among the last, with one, two or three pairs after it: named
// in the fixture cut to 30 to all of its 118 texts at least as often as the
// table says, the lead needed the less the more clearly those pairs are
// wrong as written. One pair after: 41 of 89 (33 when the lead needed fell
// only where that pair scores very low, 12 when it is the same as where that
// pair may be right); two and three: 56 and 74 (53 and 72 with one lesser
// lead, only where every such pair scores low). The same files with their
// last text or two not translated yet get no finding.
TEST(PairReportTest, ASlipAmongTheLastTextsIsNamedTheMoreReadilyTheWorseThePairsAfterItScore) {
  const Files all = unchanged();
  for (std::size_t count = 30; count <= all.original.size(); ++count) {
    for (std::size_t untranslated = 1; untranslated <= 2; ++untranslated) {
      Files files = all;
      files.original.resize(count);
      files.translation.resize(count - untranslated);
      EXPECT_TRUE(report_on(files).findings.empty())
          << count << " texts, the last " << untranslated << " not translated";
    }
  }
  const struct {
    std::size_t after;  // pairs after the text lost
    std::size_t least;  // named, of the 89 files
  } cases[] = {{1, 38}, {2, 54}, {3, 73}};
  for (const auto& c : cases) {
    std::size_t tried = 0, named = 0;
    for (std::size_t count = 30; count <= all.original.size(); ++count) {
      Files files = all;
      files.original.resize(count);
      files.translation.resize(count);
      std::size_t lost = count - 1 - c.after;
      make_slip(files, Slip::translation_lost, lost);
      std::vector<Finding> shifts = of_kind(report_on(files), FindingKind::shift);
      ++tried;
      named += !shifts.empty() &&
               std::labs(static_cast<long>(shifts[0].original_line) - 1 - static_cast<long>(lost)) <= 2;
    }
    EXPECT_GE(named, c.least) << c.after << " pairs after: " << named << " of " << tried;
  }
}

// Each slip at every place of two copies of the messages but the first and
// last four: a shift named within 2 of the first wrong pair at 96 places in
// 100 at least.
// Where a pair or two either side of the best place fit nearly as well (two
// texts joined are half right), the pair named is the one nearest most of
// them, not the best alone.
TEST(PairReportTest, ASlipAtAnyPlaceIsNamedNearTheFirstWrongPair) {
  const Files files = unchanged(2);
  const std::pair<Slip, const char*> slips[] = {
      {Slip::translation_lost, "lost"},      {Slip::translation_doubled, "doubled"},
      {Slip::translations_joined, "joined"}, {Slip::translation_split, "split"},
      {Slip::original_lost, "original lost"}, {Slip::original_doubled, "original doubled"},
  };
  for (const auto& [slip, name] : slips) {
    std::size_t tried = 0, near = 0;
    for (std::size_t place = 4; place + 4 < files.original.size(); ++place) {
      if (slip == Slip::translation_split && files.translation[place].find(' ') == std::string::npos) continue;
      Files slipped = files;
      std::size_t first_wrong = make_slip(slipped, slip, place);
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      ++tried;
      if (!shifts.empty() &&
          std::labs(static_cast<long>(shifts[0].original_line) - 1 - static_cast<long>(first_wrong)) <= 2)
        ++near;
    }
    EXPECT_GE(100 * near, 96 * tried) << name << ": " << near << " of " << tried;
  }
}

// Among the first texts, which the first pairs' window judges, the aligner
// names the first wrong pair itself: the second half of a split, the pair
// of a join, the copy of a text written twice; not the earliest place that
// fits about as well, which named a split's first half.
TEST(PairReportTest, ASlipAmongTheFirstTextsIsNamedExactly) {
  const Files files = unchanged(2);
  const struct {
    Slip slip;
    const char* name;
    std::size_t least;  // of the places tried, named exactly
  } cases[] = {
      {Slip::translation_lost, "lost", 18},       {Slip::translation_doubled, "doubled", 27},
      {Slip::translations_joined, "joined", 24},  {Slip::translation_split, "split", 20},
      {Slip::original_lost, "original lost", 17}, {Slip::original_doubled, "original doubled", 27},
  };
  for (const auto& c : cases) {
    std::size_t tried = 0, exact = 0;
    for (std::size_t place = 0; place < 30; ++place) {
      if (c.slip == Slip::translation_split && files.translation[place].find(' ') == std::string::npos)
        continue;
      Files slipped = files;
      std::size_t first_wrong = make_slip(slipped, c.slip, place);
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      ++tried;
      exact += !shifts.empty() && shifts[0].original_line == first_wrong + 1;
    }
    EXPECT_GE(exact, c.least) << c.name << ": " << exact << " of " << tried;
  }
}

// Two translations joined in one line are named a join at that line, where
// the line cut at a space fits the two originals by its halves: at three
// in four places of the fixture (three in five by the joined originals
// alone). A text lost is still named lost.
TEST(PairReportTest, TwoTranslationsJoinedAreNamedAJoinByTheirHalves) {
  const Files files = unchanged(2);
  std::size_t joins = 0, joins_named = 0, losts = 0, losts_named_joins = 0;
  for (std::size_t place = 4; place + 4 < files.original.size(); ++place) {
    for (Slip slip : {Slip::translations_joined, Slip::translation_lost}) {
      Files slipped = files;
      make_slip(slipped, slip, place);
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      bool joined = !shifts.empty() && shifts[0].direction == Direction::translation_joined;
      if (slip == Slip::translations_joined) {
        ++joins;
        joins_named += joined && shifts[0].direction_line == place + 1;
      } else {
        ++losts;
        losts_named_joins += joined;
      }
    }
  }
  EXPECT_GE(100 * joins_named, 70 * joins) << joins_named << " of " << joins << " joins named so";
  EXPECT_LE(100 * losts_named_joins, 5 * losts)
      << losts_named_joins << " of " << losts << " texts lost named joins";
}

// The shift line and its note name the same text: where a lost text's place
// among texts alike is the likeliest rather than the fittest, the note's
// first candidate is still the original of the pair the shift line names.
TEST(PairReportTest, TheNoteNamesTheTextOfThePairTheShiftLineNames) {
  const Files files = unchanged(2);
  std::size_t lost_notes = 0;
  for (std::size_t place = 0; place + 4 < files.original.size(); ++place) {
    Files slipped = files;
    make_slip(slipped, Slip::translation_lost, place);
    for (const Finding& shift : of_kind(report_on(slipped), FindingKind::shift)) {
      if (shift.direction != Direction::translation_missing) continue;
      ++lost_notes;
      EXPECT_EQ(shift.direction_line, shift.original_line) << "a text lost at " << place;
      EXPECT_EQ(shift.candidate_lines[0], shift.direction_line) << "a text lost at " << place;
    }
  }
  EXPECT_GT(lost_notes, files.original.size() / 2);
}

TEST(PairReportTest, ALostTextPutBackFurtherOnIsAShiftAndAMatchAgain) {
  Files files = unchanged();
  files.translation.erase(files.translation.begin() + 30);
  files.translation.insert(files.translation.begin() + 70, "Verbindung wird getrennt");
  Found found = report_on(files, 64);
  std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
  std::vector<Finding> again = of_kind(found, FindingKind::aligned_again);
  ASSERT_EQ(shifts.size(), 1u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_LE(std::labs(static_cast<long>(shifts[0].original_line) - 31), 2);
  // Pairs match again from original 72 (text 71) on, the inserted text before it.
  EXPECT_LE(std::labs(static_cast<long>(again[0].original_line) - 72), 2);
  EXPECT_LT(shifts[0].original_line, again[0].original_line);
}

// `count` made-up words of five letters, each translated by another: the
// pairs tell nothing at any offset, as a list of names.
Files words_that_tell_nothing(std::size_t count) {
  return Files{test::words_that_tell_nothing(count, false), test::words_that_tell_nothing(count, true)};
}

// A text lost, and its place filled by a copy of a later translation in a
// list of names that fits either offset alike: the evidence that the pairs
// are right again comes only after the list, but they are right again from
// the copy on (as far as the texts are held: here they come in one batch).
TEST(PairReportTest, ALostTextsPlaceFilledByACopyAmongNamesIsRightAgainFromTheCopy) {
  Files files = unchanged();
  Files names = words_that_tell_nothing(60);
  files.original.insert(at(files.original, 40), names.original.begin(), names.original.end());
  files.translation.insert(at(files.translation, 40), names.translation.begin(), names.translation.end());
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  for (std::size_t copy : {45, 60}) {
    Files slipped = files;
    slipped.translation.erase(at(slipped.translation, 30));
    // Text copy + 1's translation twice, the first in text copy's place.
    slipped.translation.insert(at(slipped.translation, copy), slipped.translation[copy]);
    for (std::size_t batch : {256, 1000}) {
      SCOPED_TRACE("the copy at text " + std::to_string(copy) + ", batches of " + std::to_string(batch));
      Found found = report_on(slipped, batch);
      std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
      std::vector<Finding> again = of_kind(found, FindingKind::aligned_again);
      ASSERT_EQ(shifts.size(), 1u);
      ASSERT_EQ(again.size(), 1u);
      EXPECT_NEAR(static_cast<double>(shifts[0].original_line), 31.0, 2.0);
      // Text copy + 1 is paired right with either copy, text copy + 2
      // (original line copy + 3) only with the second.
      EXPECT_GE(again[0].original_line, copy + 2);
      EXPECT_LE(again[0].original_line, copy + 3);
    }
  }
}

// A text moved a few places on, or two neighbours swapped: the pairs slip
// and come back before the evidence for either offset is sure. The shift is
// named where the moved text was, and the pairs right again after the place
// it went to; the pairs between are all that fixed.txt has wrong.
TEST(PairReportTest, ATextMovedAFewPlacesIsAShiftAndAMatchAgain) {
  const struct {
    std::size_t at, places;
  } moves[] = {{40, 3}, {60, 5}, {20, 8}, {77, 4}, {30, 6}};
  std::size_t named = 0;
  for (const auto& move : moves) {
    SCOPED_TRACE("text " + std::to_string(move.at) + " moved " + std::to_string(move.places) + " places on");
    Files files = unchanged();
    std::string moved = files.translation[move.at];
    files.translation.erase(at(files.translation, move.at));
    files.translation.insert(at(files.translation, move.at + move.places), moved);
    Found found = report_on(files);
    std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
    std::vector<Finding> again = of_kind(found, FindingKind::aligned_again);
    // Nothing else is said, wherever it is named.
    EXPECT_LE(shifts.size(), 1u);
    EXPECT_EQ(shifts.size(), again.size());
    if (shifts.size() != 1 || again.size() != 1) continue;
    // Line k + 1 holds text k.
    long shift_off = static_cast<long>(shifts[0].original_line) - static_cast<long>(move.at + 1);
    long again_off = static_cast<long>(again[0].original_line) - static_cast<long>(move.at + move.places + 2);
    named += std::labs(shift_off) <= 2 && std::labs(again_off) <= 2;
  }
  // Some are named where they are (the shift where the moved text was, the
  // pairs right again after where it went), as about half are on real
  // catalogs; before the aligner looked for them, none of these was.
  EXPECT_GE(named, 2u);
  // The same texts in their places: nothing.
  EXPECT_TRUE(report_on(unchanged()).findings.empty());
}

// A text moved two or three places on, at every place of the fixture: the
// shift and the pairs right again named within 2 texts of where the text was
// and went, at least as often as the table says (12 of 105 and 36 of 104;
// 8 and 32 when a fall's first pairs had to lean to a neighbour by 6, not
// 4, to be judged whole; 6 and 24 besides when the way back had to fit by 4
// better than the pairs as written, not by 2).
TEST(PairReportTest, ATextMovedTwoOrThreePlacesIsNamedWhereItsWayBackFitsALittleBetter) {
  const Files all = unchanged();
  const struct { std::size_t places, least; } cases[] = {{2, 11}, {3, 34}};
  for (const auto& c : cases) {
    std::size_t tried = 0, named = 0;
    for (std::size_t from = 5; from + c.places + 6 < all.translation.size(); ++from) {
      Files files = all;
      std::string moved = files.translation[from];
      files.translation.erase(at(files.translation, from));
      files.translation.insert(at(files.translation, from + c.places), moved);
      Found found = report_on(files);
      std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
      std::vector<Finding> again = of_kind(found, FindingKind::aligned_again);
      ++tried;
      if (shifts.size() != 1 || again.size() != 1) continue;
      long shift_off = static_cast<long>(shifts[0].original_line) - static_cast<long>(from + 1);
      long again_off = static_cast<long>(again[0].original_line) - static_cast<long>(from + c.places + 2);
      named += std::labs(shift_off) <= 2 && std::labs(again_off) <= 2;
    }
    EXPECT_GE(named, c.least) << "moved " << c.places << " places: " << named << " of " << tried;
  }
}

// Two neighbouring translations swapped: each offset has one pair's
// evidence, too little to look for a way back by itself; the two pairs'
// evidence, each for the other's offset, added, has the aligner look, which
// names the swap where the way back leads by more than a chance likeness.
TEST(PairReportTest, TwoNeighboursSwappedAreAShiftAndAMatchAgain) {
  const Files all = unchanged();
  std::size_t tried = 0, named = 0;
  for (std::size_t from = 5; from + 7 < all.translation.size(); ++from) {
    Files files = all;
    std::swap(files.translation[from], files.translation[from + 1]);
    Found found = report_on(files);
    std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
    std::vector<Finding> again = of_kind(found, FindingKind::aligned_again);
    ++tried;
    named += shifts.size() == 1 && again.size() == 1 && shifts[0].original_line == from + 1 &&
             again[0].original_line == from + 3;
  }
  // 32 of 106 places; 9 on each offset's evidence alone.
  EXPECT_GE(named, 28u) << named << " of " << tried;
}

// Texts that take turns, a title and then its description, as a game's
// levels are: a slip shifts the pairs by one, while the offset the other
// way pairs titles with titles too. The shift goes the right way, also
// among the last texts, and also where a title and its description were
// joined: that pair matches on neither offset, but pairs titles on one.
TEST(PairReportTest, ASlipAmongTitlesAndDescriptionsShiftsTheRightWay) {
  std::uint32_t seed = 2024;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  // Made-up words, a translation's a little longer, in sentences alike.
  auto text = [&next](std::size_t words, bool sentence, std::string& translation) {
    std::string original;
    translation.clear();
    for (std::size_t w = 0; w < words; ++w) {
      std::size_t size = 2 + next(8);
      std::string word(size, 'a'), translated(size + next(3), 'e');
      for (char& letter : word) letter = static_cast<char>('a' + next(26));
      for (char& letter : translated) letter = static_cast<char>('a' + next(26));
      if (w == 0 || !sentence) word[0] = translated[0] = static_cast<char>(word[0] - 'a' + 'A');
      original += (w == 0 ? "" : " ") + word;
      translation += (w == 0 ? "" : " ") + translated;
    }
    if (sentence) original += ".", translation += ".";
    return original;
  };
  Files files;
  for (int level = 0; level < 60; ++level) {
    std::string translation;
    files.original.push_back(text(1 + next(3), false, translation));
    files.translation.push_back(translation);
    files.original.push_back(text(12 + next(16), true, translation));
    files.translation.push_back(translation);
  }
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  std::vector<std::size_t> places;
  for (std::size_t at = 20; at < 70; ++at) places.push_back(at);
  places.insert(places.end(), {110, 111});
  for (Slip slip : {Slip::translation_lost, Slip::translation_doubled, Slip::translations_joined}) {
    for (std::size_t at : places) {
      Files slipped = files;
      std::size_t first_wrong = make_slip(slipped, slip, at);
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      ASSERT_FALSE(shifts.empty()) << "slip " << static_cast<int>(slip) << " at " << at;
      EXPECT_EQ(shifts[0].lost_on_original, slip == Slip::translation_doubled)
          << "slip " << static_cast<int>(slip) << " at " << at;
      EXPECT_NEAR(static_cast<double>(shifts[0].original_line), static_cast<double>(first_wrong + 1), 2.0)
          << "slip " << static_cast<int>(slip) << " at " << at;
    }
  }
}

// A translation written twice just after texts alike, whose pairs tell
// little where they are: the shift is named at the copy. Two originals
// alike translated alike are no copy.
TEST(PairReportTest, ATextWrittenTwiceIsNamedAtTheCopy) {
  Files files = unchanged();
  const char* alike[][2] = {
      {"Set the address of the data segment", "Adresse des Datensegments setzen"},
      {"Set the address of the rodata segment", "Adresse des Rodata-Segments setzen"},
      {"Set the address of the text segment", "Adresse des Textsegments setzen"},
      {"Set the address of the bss segment", "Adresse des BSS-Segments setzen"},
      {"Set the address of the tbss segment", "Adresse des TBSS-Segments setzen"},
  };
  for (std::size_t k = std::size(alike); k-- > 0;) {
    files.original.insert(at(files.original, 50), alike[k][0]);
    files.translation.insert(at(files.translation, 50), alike[k][1]);
  }
  // Two originals alike, translated alike, just before.
  files.original.insert(at(files.original, 48), {"Could not read the file", "Could not read the file."});
  files.translation.insert(at(files.translation, 48), 2, "Die Datei konnte nicht gelesen werden");
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  for (std::size_t copy : {52, 56}) {
    Files doubled = files;
    doubled.translation.insert(at(doubled.translation, copy), doubled.translation[copy]);
    for (std::size_t batch : {1, 256}) {
      std::vector<Finding> shifts = of_kind(report_on(doubled, batch), FindingKind::shift);
      ASSERT_EQ(shifts.size(), 1u);
      EXPECT_TRUE(shifts[0].lost_on_original);
      EXPECT_NEAR(static_cast<double>(shifts[0].original_line), static_cast<double>(copy + 2), 1.0)
          << "the copy of text " << copy << ", batches of " << batch;
    }
  }
}

// A text lost just before texts that tell nothing either way (the same
// pair over and over): the evidence begins only after them, but the shift
// is named where it began.
TEST(PairReportTest, ASlipBeforeTextsThatTellNothingIsNamedWhereItBegan) {
  Files files = unchanged();
  files.original.insert(at(files.original, 41), 16, "Ready");
  files.translation.insert(at(files.translation, 41), 16, "Bereit");
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  files.translation.erase(at(files.translation, 40));
  for (std::size_t batch : {1, 256}) {
    std::vector<Finding> shifts = of_kind(report_on(files, batch), FindingKind::shift);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_NEAR(static_cast<double>(shifts[0].original_line), 41.0, 2.0) << "batches of " << batch;
  }
}

// A text lost early in a long run of texts alike in length and ends, told
// apart by their numbers only (a game's numbered key names): the quick
// scores fall only where the run ends, some way past the stretch the whole
// judging goes back to, which is shifted from its first pair; the judging
// goes further back, to the pairs that matched (as far as the texts are
// held: here they all come in one batch).
TEST(PairReportTest, ASlipEarlyInARunOfAlikeTextsIsFoundWhereItBegan) {
  Files files = unchanged();
  std::vector<std::string> keys, translated;
  for (int n = 10; n < 70; ++n) {
    keys.push_back("Key for selecting the " + std::to_string(n) + "th hotbar slot.");
    translated.push_back("Taste für den " + std::to_string(n) + ". Platz der Leiste.");
  }
  files.original.insert(at(files.original, 40), keys.begin(), keys.end());
  files.translation.insert(at(files.translation, 40), translated.begin(), translated.end());
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  files.translation.erase(at(files.translation, 45));
  for (std::size_t batch : {256, 1000}) {
    std::vector<Finding> shifts = of_kind(report_on(files, batch), FindingKind::shift);
    ASSERT_EQ(shifts.size(), 1u) << "batches of " << batch;
    EXPECT_NEAR(static_cast<double>(shifts[0].original_line), 46.0, 2.0) << "batches of " << batch;
    EXPECT_EQ(shifts[0].direction, Direction::translation_missing);
  }
}

// A text lost late in a long run of numbered keys, every fourth translation
// of which lacks its full stop: the falls these make are let go one after
// another and rest the whole judging, and the slip comes a few pairs before
// a batch ends. The last texts of the batch are kept while the rest ends
// soon after it, so that the fall that calls the judging then can look back
// at them.
TEST(PairReportTest, ASlipWhereFallsRestTheJudgingIsFoundAcrossABatchsEnd) {
  Files files = unchanged();
  std::vector<std::string> keys, translated;
  for (int n = 1; n <= 100; ++n) {
    keys.push_back("Hotbar slot " + std::to_string(n) + " key.");
    translated.push_back("Taste für Platz " + std::to_string(n) + (n % 4 == 0 ? "" : "."));
  }
  files.original.insert(at(files.original, 40), keys.begin(), keys.end());
  files.translation.insert(at(files.translation, 40), translated.begin(), translated.end());
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  for (std::size_t slip : {95, 110}) {
    Files slipped = files;
    slipped.translation.erase(at(slipped.translation, slip));
    for (std::size_t batch : {slip + 1, slip + 3, slip + 6, slip + 10, std::size_t{1000}}) {
      std::vector<Finding> shifts = of_kind(report_on(slipped, batch), FindingKind::shift);
      ASSERT_EQ(shifts.size(), 1u) << "the text at " << slip << ", batches of " << batch;
      EXPECT_NEAR(static_cast<double>(shifts[0].original_line), static_cast<double>(slip + 1), 2.0)
          << "the text at " << slip << ", batches of " << batch;
    }
  }
}

// A batch's end keeps the texts of the last batch_look_back pairs before the
// next one to judge quickly, so that a fall judged after it weighs from
// before it as one inside a batch does. With 16 kept, a slip in a short
// list of languages whose quick scores fell more than 16 texts after it
// was weighed from after it began, taken for pairs that never matched, and
// not warned of.
TEST(PairReportTest, ABatchsEndKeepsThePairsAFallInTheNextWeighs) {
  for (std::size_t batch : {50, 100, 256}) {
    std::size_t checked = 0;
    run_report(unchanged(4), batch, {}, [&](const PairReport& report, std::size_t taken) {
      if (taken == 4 * test::message_pairs().size() || report.quick.next < batch_look_back) return;
      ++checked;
      EXPECT_LE(report.original.bytes_from + batch_look_back, report.quick.next) << "batches of " << batch;
      EXPECT_LE(report.translation.bytes_from + batch_look_back, report.quick.next) << "batches of " << batch;
    });
    EXPECT_GT(checked, 0u);
  }
}

// Two texts joined in a row of settings alike in every quick feature
// ("Disable fog" / "Nebel ausschalten"), where the pairs after the join tell
// little either way: the joined text itself, as long as the two it holds,
// names the place; so do the halves of a text split in two. The pair named
// is the first wrong one at 3 places in 4 at least.
TEST(PairReportTest, TwoTextsJoinedAmongAlikeTextsAreNamedAtTheJoin) {
  const std::pair<const char*, const char*> nouns[] = {
      {"fog", "Nebel"},           {"texture pack", "Texturpaket"}, {"clouds", "Wolken"},
      {"anticheat", "Schummelschutz"}, {"sound", "Ton"},           {"shadows", "Schatten"},
      {"minimap", "Minikarte"},   {"chat", "Chat"},                {"particles", "Partikel"},
      {"smooth lighting", "weiches Licht"}, {"bobbing", "Wackeln"}, {"mods", "Mods"},
      {"the crosshair", "das Fadenkreuz"}, {"music", "Musik"},     {"waving leaves", "wehende Blätter"},
      {"vsync", "VSync"},         {"joystick", "Joystick"},        {"fast mode", "Schnellmodus"},
  };
  Files files = unchanged();
  std::vector<std::string> settings, translated;
  for (const auto& [english, german] : nouns) {
    settings.push_back(std::string("Disable ") + english);
    translated.push_back(std::string(german) + " ausschalten");
  }
  files.original.insert(at(files.original, 40), settings.begin(), settings.end());
  files.translation.insert(at(files.translation, 40), translated.begin(), translated.end());
  ASSERT_EQ(run_report(files)->finding_count, 0u);
  for (Slip slip : {Slip::translations_joined, Slip::translation_split}) {
    std::size_t tried = 0, exact = 0;
    for (std::size_t place = 40; place + 1 < 40 + settings.size(); ++place) {
      Files slipped = files;
      std::size_t first_wrong = make_slip(slipped, slip, place);
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      ++tried;
      long named = shifts.empty() ? -1 : static_cast<long>(shifts[0].original_line) - 1;
      if (named == static_cast<long>(first_wrong)) ++exact;
    }
    EXPECT_GE(100 * exact, 75 * tried) << (slip == Slip::translation_split ? "split" : "joined") << ": " << exact
                                       << " of " << tried;
  }
}

TEST(PairReportTest, EachSlipGetsOneFindingAndOnlyTheFirstOnesAreKept) {
  // Twelve copies of the messages, a translation lost in each: the shifts
  // add up, so the pairs never match again.
  Files files = unchanged(12);
  std::size_t per_copy = test::message_pairs().size();
  for (std::size_t copy = 12; copy-- > 0;)
    files.translation.erase(files.translation.begin() + static_cast<long>(copy * per_copy + 60));
  Found found = report_on(files);
  EXPECT_EQ(found.shifts, 12u);
  std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
  ASSERT_EQ(shifts.size(), most_shift_findings);
  for (std::size_t k = 0; k < shifts.size(); ++k) {
    long expected = static_cast<long>(k * per_copy + 60 + 1);
    EXPECT_LE(std::labs(static_cast<long>(shifts[k].original_line) - expected), 2) << "shift " << k;
  }
}

// Two translations lost one to three texts apart: two shifts, each at a
// pair of its own. The second was once placed at the first one's pair, and
// the same shift line was written twice.
TEST(PairReportTest, TwoTextsLostCloseTogetherAreTwoShiftsAtTwoPairs) {
  const Files files = unchanged(2);
  for (std::size_t gap : {1, 2, 3}) {
    for (std::size_t place = 4; place + gap + 4 < files.original.size(); ++place) {
      Files slipped = files;
      slipped.translation.erase(slipped.translation.begin() + static_cast<long>(place + gap));
      slipped.translation.erase(slipped.translation.begin() + static_cast<long>(place));
      std::vector<Finding> shifts = of_kind(report_on(slipped), FindingKind::shift);
      for (std::size_t k = 1; k < shifts.size(); ++k)
        EXPECT_LT(shifts[k - 1].pair, shifts[k].pair) << "gap " << gap << ", lost at " << place;
    }
  }
}

// A slip among the first texts, or a title line at the top of either file:
// every pair is wrong from the first, which is judged before anything is
// taken for right.
// The same when the translation is in another script, its texts about
// twice as long in bytes: the file's own length ratio is taken before the
// first pairs are judged.
TEST(PairReportTest, ASlipAtTheTopIsFoundFromTheFirstPair) {
  const std::string title = "Traduit par M. Keller, version 2";
  for (bool cyrillic : {false, true}) {
    Files base = unchanged();
    if (cyrillic) {
      // Each Latin letter of the translations as a Cyrillic one (two bytes),
      // but for the placeholders' (%s, %1$d), which a translation keeps.
      for (std::string& text : base.translation) {
        std::string spelt;
        bool in_placeholder = false;
        for (char c : text) {
          bool letter = c >= 'a' && c <= 'z';
          if (c == '%') in_placeholder = true;
          if (in_placeholder) {
            spelt += c;
            in_placeholder = !letter;
          } else if (letter) {
            int code = 0x430 + (c - 'a');
            spelt += static_cast<char>(0xC0 | (code >> 6));
            spelt += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            spelt += c;
          }
        }
        text = spelt;
      }
    }
    SCOPED_TRACE(cyrillic ? "translations in Cyrillic letters" : "translations in Latin letters");
    for (Slip slip : {Slip::translation_lost, Slip::translation_doubled, Slip::translations_joined,
                      Slip::translation_split, Slip::original_lost}) {
      for (std::size_t at = 0; at < 5; ++at) {
        Files files = base;
        std::size_t first_wrong = make_slip(files, slip, at);
        for (std::size_t batch : {1, 256}) {
          SCOPED_TRACE("slip " + std::to_string(static_cast<int>(slip)) + " at " + std::to_string(at) +
                       ", batches of " + std::to_string(batch));
          Found found = report_on(files, batch);
          std::vector<Finding> shifts = of_kind(found, FindingKind::shift);
          ASSERT_EQ(shifts.size(), 1u);
          // Two of the menu names (texts 1 to 4) joined still half match the
          // next: such a join may be named a text later.
          long near = slip == Slip::translations_joined ? 3 : 2;
          EXPECT_LE(
              std::labs(static_cast<long>(shifts[0].original_line) - 1 - static_cast<long>(first_wrong)),
              near);
        }
      }
    }
    for (bool in_original : {false, true}) {
      SCOPED_TRACE(in_original ? "a title in the original" : "a title in the translation");
      Files files = base;
      std::vector<std::string>& side = in_original ? files.original : files.translation;
      side.insert(side.begin(), title);
      std::vector<Finding> shifts = of_kind(report_on(files), FindingKind::shift);
      ASSERT_EQ(shifts.size(), 1u);
      EXPECT_EQ(shifts[0].original_line, 1u);
      // The title is the text to look at.
      EXPECT_EQ(shifts[0].direction,
                in_original ? Direction::translation_missing : Direction::translation_extra);
      EXPECT_EQ(shifts[0].direction_line, 1u);
    }
  }
}

// A slip at the top of files whose first texts have little to go on (a
// list of single words): the first pairs cannot tell it, a longer stretch
// from the first pair can.
TEST(PairReportTest, ASlipAtTheTopOfAListOfWordsIsFoundFromTheFirstPair) {
  const std::vector<std::pair<std::string, std::string>> words = {
      {"Red", "Rot"},     {"Green", "Grün"},  {"Blue", "Blau"},      {"Black", "Schwarz"}, {"White", "Weiß"},
      {"Gray", "Grau"},   {"Brown", "Braun"}, {"Pink", "Rosa"},      {"Orange", "Orange"}, {"Violet", "Violett"},
      {"Gold", "Gold"},   {"Silver", "Silber"}, {"Dog", "Hund"},     {"Cat", "Katze"},     {"Horse", "Pferd"},
      {"Cow", "Kuh"},     {"Pig", "Schwein"}, {"Sheep", "Schaf"},    {"Goat", "Ziege"},    {"Duck", "Ente"},
      {"Goose", "Gans"},  {"Mouse", "Maus"},  {"Bear", "Bär"},       {"Wolf", "Wolf"},     {"Fox", "Fuchs"},
      {"Deer", "Hirsch"}, {"Hare", "Hase"},   {"Owl", "Eule"},       {"Crow", "Krähe"},    {"Swan", "Schwan"},
      {"Frog", "Frosch"}, {"Fish", "Fisch"},  {"Eagle", "Adler"},    {"Lion", "Löwe"},     {"Tiger", "Tiger"},
  };
  Files files;
  for (const auto& [original, translation] : words) {
    files.original.push_back(original);
    files.translation.push_back(translation);
  }
  Files messages = unchanged(2);
  files.original.insert(files.original.end(), messages.original.begin(), messages.original.end());
  files.translation.insert(files.translation.end(), messages.translation.begin(), messages.translation.end());
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  files.translation.erase(files.translation.begin() + 1);
  std::vector<Finding> shifts = of_kind(report_on(files), FindingKind::shift);
  ASSERT_EQ(shifts.size(), 1u);
  EXPECT_LE(shifts[0].original_line, 4u);
}

// `count` made-up words of 3 to 12 letters, each translated by another up
// to `spread` - 1 letters longer: only their lengths tell the pairs.
Files made_up_words(std::size_t count, std::uint32_t spread, std::uint32_t seed = 12345) {
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  auto word = [&next](std::size_t length) {
    std::string made(length, 'a');
    for (char& letter : made) letter = static_cast<char>('a' + next(26));
    made[0] = static_cast<char>(made[0] - 'a' + 'A');
    return made;
  };
  Files files;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t length = 3 + next(10);
    files.original.push_back(word(length));
    files.translation.push_back(word(length + next(spread)));
  }
  return files;
}

// A slip at the top of a long list of made-up words, whose lengths alone
// tell a little: the first pairs cannot tell the shift, the pairs from the
// top weighed on do, and name it where it began.
TEST(PairReportTest, ASlipAtTheTopIsFoundWhenOnlyMorePairsTellIt) {
  Files files = made_up_words(400, 2);
  ReportSettings no_watch;
  no_watch.top_most = 0;
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  for (bool lost : {true, false}) {
    SCOPED_TRACE(lost ? "the second translation lost" : "a title line");
    Files slipped = files;
    if (lost) slipped.translation.erase(slipped.translation.begin() + 1);
    else slipped.translation.insert(slipped.translation.begin(), "Traduit par M. Keller, version 2");
    for (std::size_t batch : {1, 256}) {
      std::vector<Finding> shifts = of_kind(report_on(slipped, batch), FindingKind::shift);
      ASSERT_EQ(shifts.size(), 1u);
      EXPECT_LE(shifts[0].original_line, 4u);
    }
  }
  // The first pairs alone cannot tell the lost text: unwatched, it is found
  // far on.
  Files lost_second = files;
  lost_second.translation.erase(lost_second.translation.begin() + 1);
  PairReportPointer unwatched = run_report(lost_second, 256, no_watch);
  EXPECT_TRUE(unwatched->finding_count == 0 || unwatched->findings[0].original_line > 16);
}

// Words that tell nothing (made up, of one length) before messages: a text
// lost among the messages is named there, not at the top, where nothing
// says the pairs were shifted.
TEST(PairReportTest, ASlipAfterTextsThatTellNothingIsNotTakenForOneAtTheTop) {
  Files files = words_that_tell_nothing(100);
  Files messages = unchanged(3);
  files.original.insert(files.original.end(), messages.original.begin(), messages.original.end());
  files.translation.insert(files.translation.end(), messages.translation.begin(), messages.translation.end());
  EXPECT_EQ(run_report(files)->finding_count, 0u);
  files.translation.erase(files.translation.begin() + 105);
  for (std::size_t batch : {1, 256}) {
    std::vector<Finding> shifts = of_kind(report_on(files, batch), FindingKind::shift);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_NEAR(static_cast<double>(shifts[0].original_line), 106.0, 2.0);
  }
}

// The report on files that do not belong together: they say so, when there
// is evidence; files that do, shifted or not, never do.
TEST(PairReportTest, FilesThatDoNotBelongTogetherAreToldOnEvidence) {
  auto unrelated = [](const Files& files, const ReportSettings& settings = {}) {
    PairReportPointer report = create_pair_report(settings);
    std::size_t pairs = std::min(files.original.size(), files.translation.size());
    std::vector<KeptLine> originals, translations;
    for (std::size_t k = 0; k < pairs; ++k) {
      originals.push_back(KeptLine{files.original[k], k + 1});
      translations.push_back(KeptLine{files.translation[k], k + 1});
    }
    add_pairs(*report, originals.data(), translations.data(), pairs);
    finish_report(*report);
    return report->unrelated;
  };
  Files files = unchanged();
  EXPECT_FALSE(unrelated(files));
  Files lost = files;
  make_slip(lost, Slip::translation_lost, 3);
  make_slip(lost, Slip::translation_lost, 40);
  EXPECT_FALSE(unrelated(lost));
  Files reversed = files;
  std::reverse(reversed.translation.begin(), reversed.translation.end());
  EXPECT_TRUE(unrelated(reversed));
  // Files whose first part belongs together are no such files.
  Files half = files;
  std::reverse(half.translation.begin() + 60, half.translation.end());
  EXPECT_FALSE(unrelated(half));
  // Samples that match by chance, one after another, do so at any offset:
  // only those that match at one offset are a stretch that belongs together.
  // Texts told apart by their numbers only (so the bar for the average is
  // taken away), the translations of others but for five put near their
  // originals.
  auto numbered = [](const char* words, std::size_t k) {
    return std::string(words) + std::to_string(1000 + 37 * k) + " of " + std::to_string(7 * k % 97) + ".";
  };
  Files numbers;
  for (std::size_t k = 0; k < 120; ++k) {
    numbers.original.push_back(numbered("Copying file ", k));
    numbers.translation.push_back(numbered("Kopiere Datei ", 500 + k));
  }
  ReportSettings any_average;
  any_average.unrelated_below = 100;
  any_average.near_unrelated_below = 100;
  EXPECT_TRUE(unrelated(numbers, any_average));
  Files chance = numbers, stretch = numbers, four = numbers;
  const std::size_t places[][2] = {{20, 23}, {22, 24}, {24, 21}, {26, 27}, {28, 30}};
  for (const auto& [text, at] : places) {
    chance.translation[at] = numbered("Kopiere Datei ", text);
    stretch.translation[text + 1] = numbered("Kopiere Datei ", text);
    if (text < 28) four.translation[text + 1] = numbered("Kopiere Datei ", text);
  }
  EXPECT_TRUE(unrelated(chance, any_average));
  EXPECT_FALSE(unrelated(stretch, any_average));
  // Four such matches in a row happen by chance in a file of a few hundred
  // texts, alike ones above all.
  EXPECT_TRUE(unrelated(four, any_average));
  // A few dozen texts are no evidence.
  reversed.original.resize(30);
  reversed.translation.resize(30);
  EXPECT_FALSE(unrelated(reversed));
}

// Made-up lines of a game's dialogue and their translations: texts of one
// genre, which fit each other loosely at any offset.
Files dialogue(std::size_t count) {
  const char* who[][2] = {{"The guard", "Die Wache"}, {"Old Mara", "Die alte Mara"}, {"The smith", "Der Schmied"},
                          {"Captain Rell", "Hauptmann Rell"}, {"The ferryman", "Der Fährmann"}};
  const char* says[][2] = {{"says the gate opens at dawn", "sagt, das Tor öffnet sich im Morgengrauen"},
                           {"wants %d gold for the map", "will %d Gold für die Karte"},
                           {"has not seen the caravan since winter", "hat die Karawane seit dem Winter nicht gesehen"},
                           {"asks you to bring <b>three</b> wolf pelts", "bittet dich, <b>drei</b> Wolfsfelle zu bringen"},
                           {"warns: \"Do not cross the bridge after dark!\"",
                            "warnt: „Überquere die Brücke nicht nach Einbruch der Dunkelheit!“"},
                           {"laughs", "lacht"}};
  const char* ends[][2] = {{".", "."}, {"?", "?"}, {"...", "..."}, {"!", "!"}};
  Files files;
  std::minstd_rand random(7);
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t a = random() % 5, b = random() % 6, c = random() % 4;
    std::string number = std::to_string(random() % 400);
    files.original.push_back(std::string(who[a][0]) + " " + says[b][0] + " (" + number + ")" + ends[c][0]);
    files.translation.push_back(std::string(who[a][1]) + " " + says[b][1] + " (" + number + ")" + ends[c][1]);
  }
  return files;
}

// Texts of one pattern whose translations, in another script, share little
// with them but length and end punctuation.
Files loose_translations(std::size_t count) {
  const char* verbs[] = {"restart", "stop", "manage", "set", "reload", "enable",
                         "disable", "inhibit", "create", "delete", "resize", "change"};
  const char* things[] = {"the system time", "a user's home area", "network time synchronization",
                          "the local hostname", "system services", "the boot loader",
                          "virtual machines and containers", "the lid switch", "DNS over TLS", "the power key"};
  const char* words[] = {"сістэмны", "час", "хатняй", "прасторы", "сінхранізацыю", "назвы",
                         "службамі", "загрузчыка", "кантэйнеры", "кнопку", "выключэння", "наладкі"};
  std::minstd_rand random(5);
  Files files;
  for (std::size_t k = 0; k < count; ++k) {
    // One draw a statement: the order of a + b's operands is the compiler's.
    const char* thing = things[random() % 10];
    const char* verb = verbs[random() % 12];
    const char* end = random() % 5 == 0 ? "?" : ".";
    const char* start = random() % 2 ? "Authentication is required to " : "Allow applications to ";
    std::string original = std::string(start) + verb + " " + thing + end;
    std::string translation = "Для";
    for (std::size_t w = original.size() / 9 + random() % 3; w > 0; --w)
      translation += std::string(" ") + words[random() % 12];
    files.original.push_back(original);
    files.translation.push_back(translation + end);
  }
  return files;
}

// Whether the report says the files do not belong together, and the
// findings it made.
std::pair<bool, std::size_t> belonging_of(const Files& files) {
  PairReportPointer report = run_report(files);
  return {report->unrelated, report->finding_count};
}

// Files that do not belong together are told from files that do by how much
// better each original fits the translations near it than another original
// of the same file does: texts of one genre, sorted or not, and a change
// over the whole translation, change nothing of that.
TEST(PairReportTest, WrongFilesAreToldHoweverAlikeTheirTexts) {
  Files messages = unchanged(2), lines = dialogue(600);
  for (const Files* files : {&messages, &lines}) {
    SCOPED_TRACE(files == &messages ? "the messages" : "made-up dialogue");
    std::size_t n = files->original.size();
    EXPECT_EQ(belonging_of(*files), std::make_pair(false, std::size_t{0}));
    Files slice = *files, reversed = *files, shuffled = *files;
    slice.original.resize(n / 2);
    slice.translation.erase(slice.translation.begin(), slice.translation.begin() + static_cast<long>(n / 2));
    std::reverse(reversed.translation.begin(), reversed.translation.end());
    std::shuffle(shuffled.translation.begin(), shuffled.translation.end(), std::minstd_rand(3));
    if (files == &lines) {  // another slice: the messages are too few for two halves of 100 texts
      EXPECT_TRUE(belonging_of(slice).first) << "another slice";
    }
    EXPECT_TRUE(belonging_of(reversed).first) << "reversed";
    EXPECT_TRUE(belonging_of(shuffled).first) << "shuffled";
    // One change over the whole translation: no line of any kind.
    const std::pair<const char*, std::string (*)(std::size_t, const std::string&)> changes[] = {
        {"a trailing space on every line", [](std::size_t, const std::string& t) { return t + " "; }},
        {"all capitals",
         [](std::size_t, const std::string& t) {
           std::string upper = t;
           for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
           return upper;
         }},
        {"pseudo-localised", [](std::size_t, const std::string& t) { return "[!! " + t + " !!]"; }},
        {"a trailing space on every other line",
         [](std::size_t k, const std::string& t) { return k % 2 ? t + " " : t; }},
    };
    for (const auto& [name, change] : changes) {
      Files changed = *files;
      for (std::size_t k = 0; k < n; ++k) changed.translation[k] = change(k, changed.translation[k]);
      EXPECT_EQ(belonging_of(changed), std::make_pair(false, std::size_t{0})) << name;
    }
  }
}

// Wrong files of a hundred texts and more, cut from the messages and the
// made-up dialogue at several places and sizes: another slice of the
// translations, the right ones reversed, or shuffled. All but one in twenty
// get the unrelated line.
TEST(PairReportTest, WrongFilesOfAHundredTextsAndMoreAreTold) {
  Files messages = unchanged(2), lines = dialogue(1200);
  std::size_t told = 0, made = 0;
  std::string missed;
  for (const Files* files : {&messages, &lines}) {
    std::size_t n = files->original.size();
    for (std::size_t size : {100, 130, 160, 200, 250, 320, 400}) {
      for (const char* kind : {"another slice", "reversed", "shuffled"}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
          if (size > n || (kind[0] == 'a' && 2 * size > n)) continue;
          std::minstd_rand random(31 * seed + static_cast<unsigned>(size));
          std::size_t a = random() % (n - size + 1), b = a;
          if (kind[0] == 'a') {  // a slice that does not overlap this one
            b = (a + size + random() % (n - 2 * size + 1)) % (n - size + 1);
            if (b + size > a && b < a + size) continue;
          }
          Files wrong;
          wrong.original.assign(files->original.begin() + static_cast<long>(a),
                                files->original.begin() + static_cast<long>(a + size));
          wrong.translation.assign(files->translation.begin() + static_cast<long>(b),
                                   files->translation.begin() + static_cast<long>(b + size));
          if (kind[0] == 'r') std::reverse(wrong.translation.begin(), wrong.translation.end());
          if (kind[0] == 's') std::shuffle(wrong.translation.begin(), wrong.translation.end(), random);
          ++made;
          if (run_report(wrong)->unrelated) {
            ++told;
          } else {
            missed += std::string(files == &messages ? " messages, " : " dialogue, ") + kind + ", " +
                      std::to_string(size) + " texts, seed " + std::to_string(seed) + ";";
          }
        }
      }
    }
  }
  EXPECT_GE(20 * told, 19 * made) << told << " of " << made << " told; missed:" << missed;
}

// Texts whose translations share little with them: right pairs fit their
// partners barely better than another text's, on the average, but only
// there. They are no wrong files, neither with a slip: once it is found,
// each sample is weighed against the translation the findings pair it with.
TEST(PairReportTest, TranslationsThatShareLittleWithTheirOriginalsAreNoWrongFiles) {
  Files files = loose_translations(150);
  EXPECT_FALSE(run_report(files)->unrelated);
  Files lost = files;
  make_slip(lost, Slip::translation_lost, 15);
  EXPECT_FALSE(run_report(lost)->unrelated);
  // A slip at the top of 80 texts, given a few pairs at a time: most samples
  // are weighed before the start is judged, at the offset the slip changes.
  for (Slip slip : {Slip::translation_lost, Slip::translation_doubled, Slip::original_lost}) {
    for (std::size_t at : {0, 1}) {
      for (std::size_t batch : {1, 4}) {
        SCOPED_TRACE("the slip at text " + std::to_string(at) + ", batches of " + std::to_string(batch));
        Files top = files;
        top.original.resize(80);
        top.translation.resize(80);
        make_slip(top, slip, at);
        EXPECT_FALSE(run_report(top, batch)->unrelated) << static_cast<int>(slip);
      }
    }
  }
  Files reversed = files;
  std::reverse(reversed.translation.begin(), reversed.translation.end());
  EXPECT_TRUE(run_report(reversed)->unrelated);
}

// Files whose first part is a text and its translation and whose rest is
// not (the rest out of order, reversed, or another part's translations):
// one shift line, where they stop matching, said to be no slip, and
// nothing after it; the files are not taken for unrelated ones.
TEST(PairReportTest, PairsThatStopMatchingAreNamedWhereTheyStop) {
  struct Part {
    const char* what;
    Files files;
    std::size_t right;  // the pairs right from the first
  };
  Files messages = unchanged(), lines = dialogue(1200);
  Files other = lines;  // the first 600 originals, then the translations of the last 600
  other.original.resize(600);
  other.translation.erase(other.translation.begin() + 300, other.translation.begin() + 900);
  std::vector<Part> parts = {{"messages, the rest shuffled", messages, 70},
                             {"dialogue, the rest reversed", lines, 250},
                             {"dialogue, the rest shuffled", lines, 400},
                             {"dialogue, another part's translations after", other, 300}};
  std::shuffle(parts[0].files.translation.begin() + 70, parts[0].files.translation.end(), std::minstd_rand(7));
  std::reverse(parts[1].files.translation.begin() + 250, parts[1].files.translation.end());
  std::shuffle(parts[2].files.translation.begin() + 400, parts[2].files.translation.end(), std::minstd_rand(9));
  for (const Part& part : parts) {
    for (std::size_t batch : {97, 256}) {
      SCOPED_TRACE(std::string(part.what) + ", batches of " + std::to_string(batch));
      PairReportPointer report = run_report(part.files, batch);
      EXPECT_FALSE(report->unrelated);
      ASSERT_EQ(report->finding_count, 1u);
      const Finding& finding = report->findings[0];
      EXPECT_EQ(finding.kind, FindingKind::shift);
      EXPECT_TRUE(finding.unmatched);
      EXPECT_EQ(finding.direction, Direction::none);
      EXPECT_LE(std::labs(static_cast<long>(finding.original_line) - static_cast<long>(part.right + 1)), 2);
    }
  }
}

// The same at places 5 apart, the rest shuffled: named so, within 2 texts,
// at least as often as the table says. A watch on an earlier fall among
// the pairs that match (an odd pair) that ends without weighing them leaves
// a later fall, where they stop matching, to be watched. When such a watch
// rested the watch for as long as it had watched: 41 of the 60 places in
// the messages, where the pairs after the fall matched as written; 106 of
// 120 in the dialogue with an odd pair 80 texts before the place, where the
// quick scores since it did not stay low. Most of the rest are named as
// slips.
TEST(PairReportTest, PairsThatStopMatchingAreNamedWhereverTheyStop) {
  const struct {
    const char* what;
    Files files;
    std::size_t from, to;  // the places tried
    std::size_t odd_before;  // an odd pair this many texts before the place, if any
    std::size_t least;       // named so
  } cases[] = {{"messages", unchanged(4), 60, 360, 0, 44},
               {"dialogue", dialogue(900), 100, 700, 0, 109},
               {"dialogue, an odd pair 80 texts before", dialogue(900), 100, 700, 80, 110}};
  for (const auto& c : cases) {
    std::size_t tried = 0, named = 0;
    std::string missed;
    for (std::size_t right = c.from; right < c.to; right += 5) {
      Files files = c.files;
      if (c.odd_before > 0) files.translation[right - c.odd_before] += " (draft, check me)";
      std::shuffle(files.translation.begin() + static_cast<long>(right), files.translation.end(),
                   std::minstd_rand(static_cast<unsigned>(right)));
      std::vector<Finding> shifts = of_kind(report_on(files), FindingKind::shift);
      ++tried;
      bool told = !shifts.empty() && shifts[0].unmatched &&
                  std::labs(static_cast<long>(shifts[0].original_line) - static_cast<long>(right + 1)) <= 2;
      named += told;
      if (!told) missed.append(" ").append(std::to_string(right));
    }
    EXPECT_GE(named, c.least) << c.what << ": " << named << " of " << tried << "; missed at" << missed;
  }
}

// Whatever the slip, what the report finds of a pair is final before
// most_decision_delay more pairs have been taken, so that a reader of the
// findings may hold that many pairs to mend them: slips in the middle, at
// the top and at the end, pairs that stop matching, and a slip at the top of
// a long list of words whose lengths alone tell it, which the watch on the
// top once named after a thousand pairs.
TEST(PairReportTest, WhatIsFoundOfAPairIsFinalABoundedNumberOfPairsLater) {
  std::vector<std::pair<std::string, Files>> cases;
  for (Slip slip :
       {Slip::translation_lost, Slip::translations_joined, Slip::translation_split, Slip::original_doubled})
    for (std::size_t place : {2, 57, 114}) {
      Files files = unchanged();
      make_slip(files, slip, place);
      cases.emplace_back(std::string(test::slip_name(slip)) + " at " + std::to_string(place), files);
    }
  Files several = unchanged(12);
  for (std::size_t copy = 12; copy-- > 0;)
    several.translation.erase(several.translation.begin() + static_cast<long>(copy * 118 + 60));
  cases.emplace_back("a translation lost in each of 12 copies", several);
  Files stopping = dialogue(1200);
  std::shuffle(stopping.translation.begin() + 400, stopping.translation.end(), std::minstd_rand(9));
  cases.emplace_back("dialogue, the rest shuffled", stopping);
  Files words = made_up_words(3000, 6, 35);
  words.translation.erase(words.translation.begin() + 1);
  cases.emplace_back("a long list of words, the second translation lost", words);
  for (const auto& [what, files] : cases) {
    for (std::size_t batch : {1, 256}) {
      SCOPED_TRACE(what + ", batches of " + std::to_string(batch));
      // A finding of pair p is final once the batch that holds pair p +
      // most_decision_delay has been taken: it settles no later than the
      // batch after the last one that ended before that pair.
      std::size_t settled = 0, taken_before = 0;
      auto check = [&](const PairReport& report, std::size_t taken) {
        for (; settled < settled_findings(report); ++settled)
          EXPECT_LE(taken_before, report.findings[settled].pair + most_decision_delay)
              << "finding " << settled;
        taken_before = taken;
      };
      PairReportPointer report = run_report(files, batch, {}, check);
      check(*report, taken_before);
      // Every case has something to find in a run's batches. Fed a pair at
      // a time, the words, shifted from the top, may rest the judging as
      // pairs that never matched, and nothing is found: the bound holds
      // either way.
      if (batch == 256) {
        EXPECT_GT(report->finding_count, 0u);
      }
    }
  }
}

// A list of names translated one by one (a list of languages), with a
// trailing space on every other translation: the neighbours' translations
// fit the pattern of spaces crossed, pair after pair, and a path of swaps
// would explain it. A text moved or two swapped are one change and its way
// back, no more, so nothing is said.
TEST(PairReportTest, ChangesEveryOtherLineAreNoTextsMovedOrSwapped) {
  std::minstd_rand random(11);
  auto name = [&random](std::size_t least) {
    std::string text(least + random() % 5, 'a');
    for (char& letter : text) letter = static_cast<char>('a' + random() % 26);
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
  };
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    random.seed(seed);
    Files files;
    for (int k = 0; k < 400; ++k) {
      files.original.push_back(name(4));
      files.translation.push_back(name(5) + "ski");
    }
    for (std::size_t k = 1; k < files.translation.size(); k += 2) files.translation[k] += " ";
    EXPECT_TRUE(report_on(files).findings.empty()) << "seed " << seed;
  }
}

// Texts of 4 to 36 KiB whose first bytes, all a signature is taken from,
// are alike (a page of dialogue, a long help text): their lengths and their
// ends still tell them apart.
TEST(PairReportTest, ASlipAmongLongTextsIsFound) {
  Files files = unchanged();
  for (std::size_t k = 0; k < files.original.size(); ++k) {
    std::string filler;
    for (std::size_t size = 4100 + (k * 37) % 400 * 80; filler.size() < size;) filler += "lorem ipsum dolor ";
    files.original[k] = filler + files.original[k];
    files.translation[k] = filler + files.translation[k];
  }
  EXPECT_TRUE(report_on(files).findings.empty());
  files.translation.erase(files.translation.begin() + 57);
  for (std::size_t batch : {7, 256}) {
    std::vector<Finding> shifts = of_kind(report_on(files, batch), FindingKind::shift);
    ASSERT_EQ(shifts.size(), 1u) << "batches of " << batch;
    EXPECT_LE(std::labs(static_cast<long>(shifts[0].original_line) - 58), 2);
  }
}

TEST(PairReportTest, LongTextsAndFewPairsAreTaken) {
  Files files;
  EXPECT_TRUE(report_on(files).findings.empty());
  files.original = {std::string(100000, 'a'), "b", std::string(5000, '%')};
  files.translation = {std::string(3, 'x'), std::string(70000, 'y'), "%"};
  EXPECT_TRUE(report_on(files, 1).findings.empty());
}

// Pairs that match whole but whose quick features disagree now and then:
// every fifth pair's original ends in ':' and its translation in nothing
// ("E:" with "E"), all else alike ("A;" with "A;").
Files quick_falls_that_match(std::size_t pairs) {
  Files files;
  for (std::size_t i = 0; i < pairs; ++i) {
    std::string text(1, static_cast<char>('A' + i % 26));
    files.original.push_back(text + (i % 5 == 4 ? ":" : ";"));
    files.translation.push_back(i % 5 == 4 ? text : text + ";");
  }
  return files;
}

// An odd pair here and there among pairs that match (a translation that
// lost its end punctuation or gained a remark) is let go on the quick
// scores at the neighbouring offsets: the whole signatures need not judge it.
TEST(PairReportTest, OddPairsAmongMatchingOnesAreLetGoOnTheirQuickScores) {
  Files files = unchanged(20);
  for (std::size_t k = 30; k < files.translation.size(); k += 97) files.translation[k] += " (draft, check me)";
  // The odd pairs, one in 97, add next to nothing to what the whole
  // judging weighs of the matching ones (the falls of texts alike that may
  // be a text moved): each is let go on its quick scores.
  PairReportPointer plain = run_report(unchanged(20)), odd = run_report(files);
  EXPECT_EQ(plain->finding_count, 0u);
  EXPECT_EQ(odd->finding_count, 0u);
  EXPECT_LE(plain->whole.judged, files.original.size() / 25);
  EXPECT_LE(odd->whole.judged, plain->whole.judged + files.original.size() / 200);
  // A slip among them is still found, where it is.
  make_slip(files, Slip::translation_lost, 1000);
  std::vector<Finding> shifts = of_kind(report_on(files), FindingKind::shift);
  ASSERT_EQ(shifts.size(), 1u);
  EXPECT_LE(std::labs(static_cast<long>(shifts[0].original_line) - 1001), 2);
}

// However the pairs fall, the judging after a fall keeps to a share of the
// pairs: falls that come to nothing one after another rest it (the quick
// scores that let each go cost too), and the whole judging has a budget.
// Each is tested with the others turned off.
TEST(PairReportTest, TheJudgingAfterFallsKeepsToItsShareOfThePairs) {
  constexpr std::size_t pairs = 200000;
  Files files = quick_falls_that_match(pairs);
  ReportSettings settings;
  PairReportPointer report = run_report(files, 256, settings);
  EXPECT_EQ(report->finding_count, 0u);
  EXPECT_LE(report->quick.falls_let_go + report->whole.judged, pairs / 32);

  // Every fall judged whole, and nothing rests: the budget holds.
  ReportSettings whole_only;
  whole_only.quick_check_bar = -1000;
  whole_only.false_falls_rest = 1000000;
  report = run_report(files, 256, whole_only);
  EXPECT_EQ(report->finding_count, 0u);
  EXPECT_GT(report->whole.falls_over_budget, 0u);
  EXPECT_LE(report->whole.judged, pairs / whole_only.whole_share + 2 * whole_only.whole_saved + report_window);

  // With the budget spent, a shift, whose fall goes on, is still found
  // where it begins.
  Files spent = quick_falls_that_match(20000);
  Files messages = unchanged(3);
  std::size_t first_wrong = make_slip(messages, Slip::translation_lost, 200);
  for (std::size_t k = 0; k < messages.original.size(); ++k) spent.original.push_back(messages.original[k]);
  for (std::size_t k = 0; k < messages.translation.size(); ++k) spent.translation.push_back(messages.translation[k]);
  ReportSettings small_budget = whole_only;
  small_budget.whole_saved = 64;
  report = run_report(spent, 256, small_budget);
  EXPECT_GT(report->whole.falls_over_budget, 0u);
  ASSERT_GE(report->finding_count, 1u);
  EXPECT_EQ(report->findings[0].kind, FindingKind::shift);
  EXPECT_LE(std::labs(static_cast<long>(report->findings[0].original_line) - 20001 - static_cast<long>(first_wrong)), 2);

  // Every fall judged whole, and no budget: the rest holds.
  ReportSettings no_budget = whole_only;
  no_budget.false_falls_rest = settings.false_falls_rest;
  no_budget.whole_share = 1;
  report = run_report(files, 256, no_budget);
  EXPECT_EQ(report->finding_count, 0u);
  EXPECT_LE(report->whole.judged, pairs / 64);
}

}  // namespace
