// End to end: runs with --mend, which write fixed.txt with the shifted pairs
// put right and every change marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "message_pairs.h"
#include "run/e2e_support.h"

namespace {

using linemend::test::Slip;
namespace test = linemend::test;

const std::string prefix = "// linemend: ";

// A pair of fixed.txt, and the comment lines right before it.
struct WrittenPair {
  std::string original, translation;
  std::vector<std::string> comments;
};

// The pairs of a fixed.txt; its comment lines are checked as they are read:
// shorter than 898 bytes with their LF, and ending in LF.
std::vector<WrittenPair> written_pairs(const std::string& fixed, std::size_t& first_mark) {
  std::vector<WrittenPair> pairs;
  std::vector<std::string> comments;
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = fixed.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(fixed.substr(from, end - from));
  EXPECT_EQ(from, fixed.size()) << "the last line has no LF";
  EXPECT_EQ(lines.at(0) + "\n", fixed_header);
  first_mark = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (lines[k].starts_with(prefix)) {
      EXPECT_LT(lines[k].size() + 1, 898u) << lines[k];
      if (first_mark == 0) first_mark = k + 1;
      comments.push_back(lines[k].substr(prefix.size()));
      continue;
    }
    if (k + 1 >= lines.size()) {
      ADD_FAILURE() << "an original without its translation: " << lines[k];
      break;
    }
    pairs.push_back({lines[k], lines[k + 1], comments});
    comments.clear();
    ++k;
  }
  EXPECT_TRUE(comments.empty()) << "comment lines after the last pair";
  return pairs;
}

// The note a mending run ends its standard error with.
std::string mended(std::size_t line, int slips, int checks) {
  return "fixed.txt:" + std::to_string(line) + ": note: " + std::to_string(slips) +
         (slips == 1 ? " slip" : " slips") + " mended, " + std::to_string(checks) +
         (checks == 1 ? " pair" : " pairs") + " marked to check\n";
}

class MendRun : public LinemendRun {
 protected:
  // Runs --mend on the message fixture's files after `slips` (each a slip
  // and the translation text it happens to, last first), and expects every
  // pair of fixed.txt to be the true one (`truth`: each original's
  // translation, the original itself where its translation is gone) or
  // marked, the console texts a run's, and the last line of standard error
  // to count the slips and the pairs marked to check.
  void expect_mended(const std::vector<std::pair<Slip, std::size_t>>& slips, int slip_count) {
    std::vector<std::string> original = message_texts(false), translation = message_texts(true);
    std::vector<std::string> truth = translation;
    for (auto [slip, at] : slips) {
      if (slip == Slip::translation_lost || slip == Slip::translation_passed_over) truth[at] = original[at];
      if (slip == Slip::translations_joined) {
        truth[at] = translation[at] + " " + translation[at + 1];
        truth[at + 1] = original[at + 1];
      }
      test::make_slip(original, translation, slip, at);
    }
    TranslationFiles files = translation_files(original, translation);
    RunResult result = run_mend(files);
    EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console(done_message));
    EXPECT_EQ(result.status, 0);
    std::size_t first_mark = 0;
    std::vector<WrittenPair> pairs = written_pairs(fixed(), first_mark);
    ASSERT_EQ(pairs.size(), original.size()) << fixed();
    int checks = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      SCOPED_TRACE(original[k]);
      EXPECT_EQ(pairs[k].original, original[k]);
      bool marked = !pairs[k].comments.empty();
      checks += std::count_if(pairs[k].comments.begin(), pairs[k].comments.end(),
                              [](const std::string& c) { return c.ends_with("; check this pair"); });
      if (!marked) {
        EXPECT_EQ(pairs[k].translation, truth[k]);
      } else {
        EXPECT_TRUE(pairs[k].comments[0].starts_with("original line ")) << pairs[k].comments[0];
      }
    }
    EXPECT_NE(first_mark, 0u);
    EXPECT_TRUE(result.err.ends_with(console(mended(first_mark, slip_count, checks)))) << result.err;
  }

  // The pairs of fixed.txt from --mend on the message fixture after `slip`
  // at text `at` that are wrong and not marked: each original's true
  // translation, or the original itself where its translation is gone.
  int unmarked_wrong_pairs(Slip slip, std::size_t at) {
    std::vector<std::string> original = message_texts(false), translation = message_texts(true);
    std::vector<std::string> truth = translation;
    if (slip == Slip::translation_lost || slip == Slip::translation_passed_over) truth[at] = original[at];
    if (slip == Slip::translations_joined) {
      truth[at] = translation[at] + " " + translation[at + 1];
      truth[at + 1] = original[at + 1];
    }
    test::make_slip(original, translation, slip, at);
    return unmarked_wrong_pairs(original, translation, truth);
  }

  // Standard error of the last of those runs.
  std::string last_err;

  // The same after the translation of text `at` was moved `places` on.
  int unmarked_wrong_pairs_after_move(std::size_t at, std::size_t places) {
    std::vector<std::string> original = message_texts(false), translation = message_texts(true);
    std::vector<std::string> truth = translation;
    std::rotate(translation.begin() + static_cast<long>(at), translation.begin() + static_cast<long>(at + 1),
                translation.begin() + static_cast<long>(at + places + 1));
    return unmarked_wrong_pairs(original, translation, truth);
  }

  // The pairs of fixed.txt from --mend on `original` and `translation` that
  // are wrong and not marked, `truth` holding each original's right
  // translation.
  int unmarked_wrong_pairs(const std::vector<std::string>& original,
                           const std::vector<std::string>& translation,
                           const std::vector<std::string>& truth) {
    last_err = run_mend(translation_files(original, translation)).err;
    std::size_t first_mark = 0;
    std::vector<WrittenPair> pairs = written_pairs(fixed(), first_mark);
    int wrong = static_cast<int>(original.size()) - static_cast<int>(std::min(pairs.size(), original.size()));
    for (std::size_t k = 0; k < std::min(pairs.size(), original.size()); ++k)
      wrong +=
          pairs[k].comments.empty() && (pairs[k].original != original[k] || pairs[k].translation != truth[k]);
    return wrong;
  }

  // Runs --mend on the files of `original` and `translation` (in `files`)
  // and reads fixed.txt back, which must hold a pair for every original.
  std::vector<WrittenPair> mend_and_read(const std::vector<std::string>& original,
                                         const std::vector<std::string>& translation, TranslationFiles& files) {
    files = translation_files(original, translation);
    run_mend(files);
    std::size_t first_mark = 0;
    std::vector<WrittenPair> pairs = written_pairs(fixed(), first_mark);
    EXPECT_EQ(pairs.size(), original.size());
    return pairs;
  }

  RunResult run_mend(const TranslationFiles& files) {
    write("o.txt", files.original_bytes);
    write("t.txt", files.translation_bytes);
    return run({"--mend", "o.txt", "t.txt"});
  }
};

TEST_F(MendRun, EachKindOfSlipIsPutRightOrMarked) {
  const struct {
    const char* name;
    Slip slip;
    std::size_t at;
  } cases[] = {
      {"a text lost", Slip::translation_lost, 47},
      {"a text written twice", Slip::translation_doubled, 62},
      {"two texts joined", Slip::translations_joined, 35},
      {"a text split", Slip::translation_split, 80},
      {"a text that begins with a tab", Slip::translation_passed_over, 52},
      {"a text lost near the top", Slip::translation_lost, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_mended({{c.slip, c.at}}, 1);
  }
}

// A slip at every place of the fixture but the first and last few texts.
// The pair the report names may be one of several that fit about as well
// (texts alike: "Move Tab to the Left" and "Move Tab to the Right"), and
// the pairs the mending leaves as it has them there are marked, but for a
// few places of each kind. Marking only the report's candidates and their
// neighbours left 3, 0, 2, 3 and 3 such places; the places where another
// change to the same offset fits nearly as well mark all but these.
TEST_F(MendRun, ASlipAtAnyPlaceLeavesFewWrongPairsUnmarked) {
  const struct {
    Slip slip;
    std::size_t most;  // places with an unmarked wrong pair
  } cases[] = {
      {Slip::translation_lost, 2},  {Slip::translation_doubled, 0},     {Slip::translations_joined, 1},
      {Slip::translation_split, 2}, {Slip::translation_passed_over, 2},
  };
  std::vector<std::string> translation = message_texts(true);
  for (const auto& c : cases) {
    std::vector<std::size_t> unmarked;
    for (std::size_t at = 5; at + 6 < translation.size(); ++at) {
      // A text split at a leading space leaves an empty line, passed over.
      if (c.slip == Slip::translation_split && translation[at].starts_with(' ')) continue;
      if (unmarked_wrong_pairs(c.slip, at) > 0) unmarked.push_back(at);
    }
    EXPECT_LE(unmarked.size(), c.most) << slip_name(c.slip) << ": an unmarked wrong pair after a slip at "
                                       << testing::PrintToString(unmarked);
  }
}

// A text moved a few places, at every place of the fixture where the report
// finds it (a shift and the pairs right again): the change and the way back
// may each be placed two texts off, and are marked so. Marked one either
// way only, 2 places moved 3, 4 moved 5 and 11 moved 10 left an unmarked
// wrong pair. One move of 5 found (text 29's) is named a shorter move of a
// text further on, and its first pair is left unmarked.
TEST_F(MendRun, ATextMovedAFewPlacesLeavesFewWrongPairsUnmarked) {
  std::size_t texts = message_texts(true).size();
  const struct {
    std::size_t places, most;  // places with an unmarked wrong pair
  } cases[] = {{3, 0}, {5, 3}, {10, 6}};
  for (auto [places, most] : cases) {
    std::vector<std::size_t> unmarked, found;
    for (std::size_t at = 5; at + places + 6 < texts; ++at) {
      int wrong = unmarked_wrong_pairs_after_move(at, places);
      if (last_err.find("shifted from here on") == std::string::npos ||
          last_err.find("right again from here on") == std::string::npos)
        continue;
      found.push_back(at);
      if (wrong > 0) unmarked.push_back(at);
    }
    EXPECT_GE(found.size(), 20u) << "moved " << places;
    EXPECT_LE(unmarked.size(), most) << "moved " << places << ": an unmarked wrong pair after a move at "
                                     << testing::PrintToString(unmarked);
  }
}

// A text lost, and its place filled by a copy of a later translation in a
// list of names: the pairs between the copy and the messages after the list,
// which alone tell that the pairs are right again, are right too.
TEST_F(MendRun, ALostTextsPlaceFilledByACopyAmongNamesLeavesNoWrongPairUnmarked) {
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  std::vector<std::string> names = test::words_that_tell_nothing(60, false),
                           translated = test::words_that_tell_nothing(60, true);
  original.insert(original.begin() + 40, names.begin(), names.end());
  translation.insert(translation.begin() + 40, translated.begin(), translated.end());
  std::vector<std::string> truth = translation;
  truth[30] = original[30];
  translation.erase(translation.begin() + 30);
  translation.insert(translation.begin() + 60, translation[60]);
  EXPECT_EQ(unmarked_wrong_pairs(original, translation, truth), 0) << last_err;
  EXPECT_NE(last_err.find("right again from here on"), std::string::npos) << last_err;
}

TEST_F(MendRun, WhatEachChangeDoesIsSaidBeforeItsPair) {
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  std::string doubled = translation[62];
  test::make_slip(original, translation, Slip::translation_doubled, 62);
  test::make_slip(original, translation, Slip::translation_lost, 30);
  TranslationFiles files;
  std::vector<WrittenPair> pairs = mend_and_read(original, translation, files);
  ASSERT_EQ(pairs.size(), original.size());
  // The original stands in for the translation lost, near it (a text of
  // the fixture is much like the next), and says where.
  std::size_t stand_in = 0;
  for (std::size_t k = 28; k <= 32; ++k)
    if (pairs[k].translation == original[k]) stand_in = k;
  ASSERT_NE(stand_in, 0u) << fixed();
  const WrittenPair& lost = pairs[stand_in];
  EXPECT_NE(std::find(lost.comments.begin(), lost.comments.end(),
                      "original line " + std::to_string(files.original_lines[stand_in]) + ", translation line " +
                          std::to_string(files.translation_lines[stand_in]) +
                          ": the translation of the next text looks missing; the original stands in"),
            lost.comments.end())
      << testing::PrintToString(lost.comments);
  // The text one too many is left out, and kept whole on the comment line
  // after the one that says why.
  bool kept = false;
  for (const WrittenPair& pair : pairs)
    for (std::size_t k = 0; k + 1 < pair.comments.size(); ++k)
      kept = kept || (pair.comments[k].ends_with(
                          "this translation text looks like one too many; it is left out of the pairs, and reads:") &&
                      pair.comments[k + 1] == doubled);
  EXPECT_TRUE(kept) << fixed();
}

TEST_F(MendRun, SeveralSlipsInOneFileAreEachMended) {
  expect_mended({{Slip::translation_doubled, 90}, {Slip::translations_joined, 60}, {Slip::translation_lost, 30}}, 3);
}

// Where the pairs stop matching, the rest out of order, nothing can be put
// right: the mending stops there and says so before the pair, and every
// pair is as written.
TEST_F(MendRun, WhereThePairsStopMatchingTheMendingStops) {
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  std::shuffle(translation.begin() + 70, translation.end(), std::minstd_rand(7));
  TranslationFiles files;
  std::vector<WrittenPair> pairs = mend_and_read(original, translation, files);
  ASSERT_EQ(pairs.size(), original.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(pairs[k].translation, translation[k]);
    if (k == 70) {
      ASSERT_EQ(pairs[k].comments.size(), 1u);
      EXPECT_EQ(pairs[k].comments[0],
                "original line " + std::to_string(files.original_lines[70]) +
                    ": the pairs stop matching here; from the next pair on nothing more is mended");
    } else {
      EXPECT_TRUE(pairs[k].comments.empty()) << k;
    }
  }
}

TEST_F(MendRun, AnUnchangedFileIsWrittenAsARunWritesIt) {
  TranslationFiles files = translation_files(message_texts(false), message_texts(true));
  write("o.txt", files.original_bytes);
  write("t.txt", files.translation_bytes);
  RunResult plain = run({"o.txt", "t.txt"});
  std::string written = fixed();
  RunResult result = run({"--mend", "o.txt", "t.txt"});
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(result.err, console("linemend: fixed.txt: note: no slip was found to mend\n"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fixed(), written);
  // Many texts left: a file not all translated yet, counted as in a run.
  write("o.txt", "A\nB\nC\nD\n");
  write("t.txt", "a\n");
  plain = run({"o.txt", "t.txt"});
  written = fixed();
  result = run({"--mend", "-o", "fixed.txt", "o.txt", "t.txt"});
  EXPECT_EQ(result.err, plain.err + console("linemend: fixed.txt: note: no slip was found to mend\n"));
  EXPECT_EQ(fixed(), written);
}

// A text or two that one file has left past the other, where the report
// placed no shift: a slip among the last texts, or the last not translated
// yet. The last pairs are marked to check, and the originals with no
// translation stand in; the count line counts what fixed.txt still lacks.
TEST_F(MendRun, ATextOrTwoLeftAtTheEndStandInAndMarkTheLastPairs) {
  const std::string check = "// linemend: original line 1, translation line 1: a change nearby fits about as well "
                            "here; check this pair\n";
  write("o.txt", "A\nB\n");
  write("t.txt", "a\n");
  expect_run(run({"--mend", "o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message),
             console("fixed.txt:2: note: 1 slip mended, 1 pair marked to check\n"), 0,
             fixed_header + check + "A\na\n" +
                 "// linemend: original line 2: the translation of the next text looks missing; the original "
                 "stands in\n" +
                 "B\nB\n");
  write("o.txt", "A\n");
  write("t.txt", "a\nb\n");
  expect_run(run({"--mend", "o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message),
             console("t.txt:2: warning: the original ended after 1 pair; 1 text of the translation from this line on "
                     "is not in fixed.txt\n"
                     "fixed.txt:2: note: 0 slips mended, 1 pair marked to check\n"),
             0, fixed_header + check + "A\na\n");
}

TEST_F(MendRun, ALongTextLeftOutGoesOnSeveralCommentLines) {
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  std::string long_original, long_translation;
  for (int k = 0; k < 60; ++k) {
    long_original += "Step " + std::to_string(k) + ": open the valve and wait. ";
    long_translation += "Schritt " + std::to_string(k) + ": Ventil öffnen und warten… ";
  }
  original.insert(original.begin() + 50, long_original);
  translation.insert(translation.begin() + 50, long_translation);
  test::make_slip(original, translation, Slip::translation_doubled, 50);
  TranslationFiles files;
  std::vector<WrittenPair> pairs = mend_and_read(original, translation, files);
  ASSERT_EQ(pairs.size(), original.size());
  std::string joined;
  bool cut_inside_a_character = false;
  for (const WrittenPair& pair : pairs) {
    auto said = std::find_if(pair.comments.begin(), pair.comments.end(),
                             [](const std::string& c) { return c.ends_with("and reads:"); });
    if (said == pair.comments.end()) continue;
    for (auto line = said + 1; line != pair.comments.end() && !line->starts_with("original line "); ++line) {
      joined += *line;
      cut_inside_a_character = cut_inside_a_character || (static_cast<unsigned char>(line->back()) & 0xC0) == 0xC0 ||
                               (static_cast<unsigned char>(line->front()) & 0xC0) == 0x80;
    }
  }
  EXPECT_GT(long_translation.size(), 2 * 897u);
  EXPECT_EQ(joined, long_translation);
  EXPECT_FALSE(cut_inside_a_character);
}

TEST_F(MendRun, UsageErrorsAndInputsThatCannotBeReadTwice) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  const std::string precious = "an earlier fixed.txt\n";
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"--check", "--mend", "o.txt", "t.txt"}, "linemend: --check and --mend cannot be used together\n"},
      {{"--mend", "--check", "o.txt", "t.txt"}, "linemend: --check and --mend cannot be used together\n"},
      {{"--mend", "--mend", "o.txt", "t.txt"}, "linemend: option '--mend' is given twice\n"},
      {{"--mend", "o.txt"}, "linemend: two files are needed after the options\n"},
      {{"o.txt", "t.txt", "--mend"}, "linemend: options go before the two files\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    write("fixed.txt", precious);
    expect_run(run(c.arguments), console(usage_message), console(c.err), 2, precious);
  }
  if (runs_through_runner()) return;
  write("fixed.txt", precious);
  RunResult result = run({"--mend", "o.txt", "/dev/stdin"});
  EXPECT_EQ(result.out, banner("o.txt", "/dev/stdin") +
                            console("\nError: '/dev/stdin' is not a file on disk, which --mend needs to read twice.\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(fixed(), precious);
}

// A file saved again between the two reads of a mending run: its lines are
// no longer those the plan is of, so nothing is written.
TEST_F(MendRun, AFileChangedBetweenTheTwoReadsIsRefused) {
  SKIP_UNLESS_NATIVE();
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  test::make_slip(original, translation, Slip::translation_lost, 40);
  TranslationFiles files = translation_files(original, translation);
  write("o.txt", files.original_bytes);
  write("t.txt", files.translation_bytes);
  const std::string precious = "an earlier fixed.txt\n";
  for (const std::string changing : {"o.txt", "t.txt"}) {
    SCOPED_TRACE(changing);
    write("o.txt", files.original_bytes);
    write("t.txt", files.translation_bytes);
    write("fixed.txt", precious);
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + LINEMEND_FAIL_READ_SHIM, std::string("CHANGE_ON_OPEN=") + changing,
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    expect_run(run({"--mend", "o.txt", "t.txt"}, options),
               banner("o.txt", "t.txt") + console("\nError: '" + changing +
                                                  "' changed while it was read. Run again once it is saved.\n"),
               "", 1, precious);
  }
}

// A read error that comes back at the same byte in the second read (a bad
// sector): the pairs before it are written as a run writes them, with the
// slip before it mended, and the error is said.
TEST_F(MendRun, AReadErrorInBothReadsEndsTheMendingThere) {
  SKIP_UNLESS_NATIVE();
  std::vector<std::string> original, translation;
  for (int copy = 0; copy < 60; ++copy) {
    std::vector<std::string> texts = message_texts(false), translated = message_texts(true);
    original.insert(original.end(), texts.begin(), texts.end());
    translation.insert(translation.end(), translated.begin(), translated.end());
  }
  std::vector<std::string> truth = translation;
  truth[30] = original[30];
  test::make_slip(original, translation, Slip::translation_lost, 30);
  TranslationFiles files = translation_files(original, translation);
  ASSERT_GT(files.translation_bytes.size(), 170000u);
  write("o.txt", files.original_bytes);
  write("t.txt", files.translation_bytes);
  RunOptions options;
  options.environment = {std::string("LD_PRELOAD=") + LINEMEND_FAIL_READ_SHIM, "FAIL_READ_PATH=/t.txt",
                         "FAIL_READ_AT_BYTE=150000", "ASAN_OPTIONS=verify_asan_link_order=0"};
  RunResult plain = run({"o.txt", "t.txt"}, options);
  std::size_t first_mark = 0;
  std::size_t plain_pairs = written_pairs(fixed(), first_mark).size();
  ASSERT_GT(plain_pairs, 2000u);
  RunResult result = run({"--mend", "o.txt", "t.txt"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_NE(result.err.find(cannot("t.txt", "read", "Input/output error")), std::string::npos) << result.err;
  std::vector<WrittenPair> pairs = written_pairs(fixed(), first_mark);
  ASSERT_EQ(pairs.size(), plain_pairs);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pairs[k].original, original[k]);
    if (pairs[k].comments.empty()) {
      EXPECT_EQ(pairs[k].translation, truth[k]);
    }
  }
  EXPECT_FALSE(pairs[30].comments.empty()) << "the original that stands in is marked";
}

}  // namespace
