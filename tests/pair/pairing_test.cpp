// The pairing loop, what it says of how it ended, and the count of what one
// side has left.
#include "pair/pairing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "message_pairs.h"
#include "read/line_source.h"
#include "report/pair_report.h"
#include "test_support.h"
#include "write/fixed_file.h"

namespace {

using namespace linemend;
using namespace std::string_literals;

// Each test works in a folder of its own, where fixed.txt is created.
class PairingTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.root);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // The inputs, the writer and the report of one pairing, and how it ended.
  struct Pairing {
    LineSource original, translation;
    FixedFileWriter writer;
    PairReportPointer report = create_pair_report();
    PairingOutcome outcome;
  };

  // Opens the two files, creates the new fixed.txt, writes its header when
  // asked, and pairs.
  static void start(Pairing& pairing, const std::string& original_path, const std::string& translation_path,
                    std::size_t block_size, bool header = true) {
    ASSERT_TRUE(open(pairing.original, original_path, block_size));
    ASSERT_TRUE(open(pairing.translation, translation_path, block_size));
    ASSERT_EQ(create_fixed_file(pairing.writer), no_error);
    if (header) write_header(pairing.writer);
    pairing.outcome = pair_lines(pairing.original, pairing.translation, &pairing.writer, *pairing.report);
  }

  // Closes everything; the new file takes fixed.txt's place, or goes.
  static void finish(Pairing& pairing, bool put_there = true) {
    EXPECT_EQ(close(pairing.writer), no_error);
    if (put_there) {
      EXPECT_EQ(put_in_place(pairing.writer), no_error);
    } else {
      discard(pairing.writer);
    }
    close(pairing.original);
    close(pairing.translation);
  }

  // Pairs the two inputs into fixed.txt and yields what follows its header.
  std::string pair(const std::string& original, const std::string& translation,
                   std::size_t block_size = default_block_size) {
    write_test_file("original.txt", original);
    write_test_file("translation.txt", translation);
    Pairing pairing;
    start(pairing, "original.txt", "translation.txt", block_size);
    finish(pairing);
    std::string fixed = read_test_file("fixed.txt");
    EXPECT_EQ(fixed.substr(0, fixed_file_header.size()), fixed_file_header);
    return fixed.substr(fixed_file_header.size());
  }

  TempDir dir_;
  std::filesystem::path previous_;
};

struct PairCase {
  const char* name;
  std::string original;
  std::string translation;
  std::string pairs;  // fixed.txt after its header
};

const std::string long_line(200000, 'L');

// A line of `size` bytes, each telling its line and place apart.
std::string line_of(std::size_t size, char first) {
  std::string line(size, first);
  for (std::size_t i = 1; i < size; ++i) line[i] = static_cast<char>('a' + i % 26);
  return line;
}

const PairCase pair_cases[] = {
    {"two pairs", "A\nB\n", "a\nb\n", "A\na\nB\nb\n"},
    {"comments and empty lines pass over", "// c\nA\n\n\nB\n//\n", "\na\n// c\n/\nb\n", "A\na\nB\nb\n"},
    {"empty original", "", "a\n", ""},
    {"original of comments only", "// one\n\n// two\n", "a\nb\n", ""},
    {"extra translation lines are ignored", "A\n", "a\nb\nc\n", "A\na\n"},
    {"marker ends after its pair", "A\n!!!\nC\n", "a\nb\nc\n", "A\na\n!!!\nb\n"},
    {"four marks and marks with text end too", "!!!!\nB\n", "a\nb\n", "!!!!\na\n"},
    {"marker with text", "!!! end\nB\n", "a\nb\n", "!!! end\na\n"},
    {"marker after a utf-8 mark", "\xef\xbb\xbf!!!\nB\n",
     "\xef\xbb\xbf"
     "a\nb\n",
     "!!!\na\n"},
    {"two marks do not end", "!!\nB\n", "a\nb\n", "!!\na\nB\nb\n"},
    {"space before the marks does not end", " !!!\nB\n", "a\nb\n", " !!!\na\nB\nb\n"},
    {"marker in the translation is ordinary", "A\nB\n", "!!!\nb\n", "A\n!!!\nB\nb\n"},
    {"lines without a final lf get one", "A\nB", "a\nb", "A\na\nB\nb\n"},
    {"translation ends first", "A\nB\nC\n", "a\nb\n", "A\na\nB\nb\n"},
    {"empty translation", "A\n", "", ""},
    {"nul bytes are written whole", "A\0B\n"s, "a\0\n"s, "A\0B\na\0\n"s},
    {"crlf becomes lf", "A\r\nB\r\n", "a\r\n\r\nb\r\n", "A\na\nB\nb\n"},
    {"ctrl-z ends an input",
     "A\nB\x1a"
     "C\n",
     "a\nb\nc\n", "A\na\nB\nb\n"},
    {"spaces are a line", "A\nB\n", "   \nb\n", "A\n   \nB\nb\n"},
    {"long lines pair whole", long_line + "\nB\n", "a\n" + long_line + "\n",
     long_line + "\na\nB\n" + long_line + "\n"},
    {"a line of 898 bytes stays in step", std::string(898, 'o') + "\nB\n", "a\nb\n",
     std::string(898, 'o') + "\na\nB\nb\n"},
    // Lines shorter than the move size are moved as a fixed block past their
    // end: only their own bytes may land in fixed.txt.
    {"lines around the move size",
     line_of(63, 'A') + "\r\n" + line_of(64, 'B') + "\n" + line_of(65, 'C') + "\r\n" + line_of(1, 'D') + "\n",
     line_of(62, 'a') + "\n" + line_of(1, 'b') + "\r\n" + line_of(63, 'c') + "\n" + line_of(64, 'd'),
     line_of(63, 'A') + "\n" + line_of(62, 'a') + "\n" + line_of(64, 'B') + "\n" + line_of(1, 'b') + "\n" +
         line_of(65, 'C') + "\n" + line_of(63, 'c') + "\n" + line_of(1, 'D') + "\n" + line_of(64, 'd') +
         "\n"},
};

void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

class PairTable : public PairingTest, public testing::WithParamInterface<PairCase> {};

TEST_P(PairTable, WritesThePairs) {
  for (std::size_t block_size : {std::size_t{1}, std::size_t{3}, std::size_t{64}, default_block_size}) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    EXPECT_EQ(pair(GetParam().original, GetParam().translation, block_size), GetParam().pairs);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PairTable, testing::ValuesIn(pair_cases),
                         [](const auto& info) { return test_name(info.param.name); });

// Pairing takes lines in batches: those after the marker, and those of the
// translation after its partner, are left to be read.
TEST_F(PairingTest, ReadingStopsRightAfterTheMarker) {
  write_test_file("original.txt", "A\n!!!\nrest\nmore\n");
  write_test_file("translation.txt", "a\nb\nc\nd\n");
  for (std::size_t block_size : {std::size_t{1}, std::size_t{3}, default_block_size}) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    Pairing pairing;
    start(pairing, "original.txt", "translation.txt", block_size, false);
    EXPECT_EQ(pairing.outcome.end, PairingEnd::end_marker);
    EXPECT_EQ(pairing.outcome.pairs, 2u);
    EXPECT_EQ(read_kept_line(pairing.original)->text, "rest");
    EXPECT_EQ(read_kept_line(pairing.translation)->text, "c");
    finish(pairing);
    EXPECT_EQ(read_test_file("fixed.txt"), "A\na\n!!!\nb\n");
  }
}

// More pairs than one batch, the marker far into a later one.
TEST_F(PairingTest, AMarkerBeyondTheFirstBatchEndsThePairs) {
  std::string original, translation, expected;
  for (std::size_t i = 0; i < 3 * pair_batch; ++i) {
    std::string number = std::to_string(i);
    std::string line = i == 2 * pair_batch + 7 ? "!!! end " + number : "line " + number;
    original += line + "\n// note\n";
    translation += "translated " + number + "\n";
    if (i <= 2 * pair_batch + 7) expected += line + "\ntranslated " + number + "\n";
  }
  EXPECT_EQ(pair(original, translation), expected);
  EXPECT_EQ(pair(original, translation, 7), expected);
}

TEST_F(PairingTest, OutputLargerThanTheWriteBufferIsWhole) {
  std::string original, translation, expected;
  for (int i = 0; i < 20000; ++i) {
    std::string number = std::to_string(i);
    original += "original line " + number + "\r\n// note\r\n";
    translation += "translated line " + number + "\r\n\r\n";
    expected += "original line " + number + "\ntranslated line " + number + "\n";
  }
  ASSERT_GT(expected.size(), 2 * write_buffer_size);
  EXPECT_EQ(pair(original, translation), expected);
}

// How the pairing ended, and what the side left over holds: counted to its
// end, or to and including the end marker on the original side.
struct LeftoverCase {
  const char* name;
  std::string original, translation;
  PairingEnd end;
  std::uint64_t pairs;
  std::optional<Leftover> leftover;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

const LeftoverCase leftover_cases[] = {
    {"the translation runs out", "A\nB\n// c\nC\nD\n", "a\n", PairingEnd::translation_ran_out, 1,
     Leftover{true, 2, 3, true}},
    {"the count stops at the end marker", "A\nB\n!!! end\nC\n", "a\n", PairingEnd::translation_ran_out, 1,
     Leftover{true, 2, 2, true}},
    {"the unpaired text is the end marker", "A\n!!!\nC\n", "a\n", PairingEnd::translation_ran_out, 1,
     Leftover{true, 2, 1, true}},
    {"an empty translation", "\r\nA\r\nB", "", PairingEnd::translation_ran_out, 0,
     Leftover{true, 2, 2, true}},
    {"crlf, a leading mark and ctrl-z",
     "\xef\xbb\xbf"
     "A\r\nB\r\nC\x1a"
     "D\r\n",
     "a\r\n", PairingEnd::translation_ran_out, 1, Leftover{true, 2, 2, true}},
    {"a last line without lf", "A\nB", "a", PairingEnd::translation_ran_out, 1, Leftover{true, 2, 1, true}},
    {"the original ends first", "A\n", "a\n\nb\n// c\nc", PairingEnd::original_ended, 1,
     Leftover{false, 3, 2, true}},
    {"a marker in the translation is counted", "A\n", "a\n!!!\nb\n", PairingEnd::original_ended, 1,
     Leftover{false, 2, 2, true}},
    {"both end together", "A\n", "a\n// c\n", PairingEnd::original_ended, 1, std::nullopt},
    {"the end marker leaves nothing over", "A\n!!!\nB\n", "a\nb\nc\n", PairingEnd::end_marker, 2,
     std::nullopt},
};

class LeftoverTable : public PairingTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverTable, CountsWhatIsLeft) {
  const LeftoverCase& c = GetParam();
  write_test_file("original.txt", c.original);
  write_test_file("translation.txt", c.translation);
  for (std::size_t block_size : {std::size_t{1}, std::size_t{3}, default_block_size}) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    Pairing pairing;
    start(pairing, "original.txt", "translation.txt", block_size);
    EXPECT_EQ(pairing.outcome.end, c.end);
    EXPECT_EQ(pairing.outcome.pairs, c.pairs);
    std::optional<Leftover> leftover = count_leftover(pairing.original, pairing.translation, pairing.outcome);
    ASSERT_EQ(leftover.has_value(), c.leftover.has_value());
    if (leftover) {
      EXPECT_EQ(leftover->original, c.leftover->original);
      EXPECT_EQ(leftover->first_line, c.leftover->first_line);
      EXPECT_EQ(leftover->texts, c.leftover->texts);
      EXPECT_EQ(leftover->counted, c.leftover->counted);
      // The first of them, as the report takes them.
      KeptLine lines[align_band];
      TextsLeft left = texts_left(leftover, lines);
      EXPECT_TRUE(left.any);
      EXPECT_EQ(left.on_original, leftover->original);
      ASSERT_EQ(left.count, std::min<std::uint64_t>(leftover->texts, align_band));
      EXPECT_EQ(left.first[0].number, leftover->first_line);
    }
    finish(pairing, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, LeftoverTable, testing::ValuesIn(leftover_cases),
                         [](const auto& info) { return test_name(info.param.name); });

// The texts left are copies with their lines, past comments and empty lines,
// and survive the reads that count the rest.
TEST_F(PairingTest, TheFirstTextsLeftAreKeptForTheReport) {
  write_test_file("original.txt", "A\nB\n// c\n\nC\nD\nE\n");
  write_test_file("translation.txt", "a\n");
  Pairing pairing;
  start(pairing, "original.txt", "translation.txt", 1);
  std::optional<Leftover> leftover = count_leftover(pairing.original, pairing.translation, pairing.outcome);
  ASSERT_TRUE(leftover);
  EXPECT_EQ(leftover->texts, 4u);
  KeptLine lines[align_band];
  TextsLeft left = texts_left(leftover, lines);
  ASSERT_EQ(left.count, 2u);
  EXPECT_EQ(left.first[0].text, "B");
  EXPECT_EQ(left.first[0].number, 2u);
  EXPECT_EQ(left.first[1].text, "C");
  EXPECT_EQ(left.first[1].number, 5u);
  EXPECT_FALSE(texts_left(std::nullopt, lines).any);
  finish(pairing, false);
}

// A pipe may never end: the original's unpaired text is known, but it is not
// counted, and a translation left over is not looked for at all.
TEST_F(PairingTest, APipeLeftOverIsNotReadOn) {
  for (bool original_left : {true, false}) {
    SCOPED_TRACE(original_left ? "original left over" : "translation left over");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string piped = original_left ? "A\nB\nC\n" : "a\nb\nc\n";
    ASSERT_EQ(write(ends[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    write_test_file("file.txt", original_left ? "a\n" : "A\n");
    std::string pipe_path = "/dev/fd/" + std::to_string(ends[0]);
    Pairing pairing;
    start(pairing, original_left ? pipe_path : "file.txt", original_left ? "file.txt" : pipe_path,
          default_block_size);
    EXPECT_EQ(pairing.outcome.pairs, 1u);
    // Must not hang: the writing end stays open.
    std::optional<Leftover> leftover = count_leftover(pairing.original, pairing.translation, pairing.outcome);
    if (original_left) {
      ASSERT_TRUE(leftover);
      EXPECT_EQ(leftover->first_line, 2u);
      EXPECT_FALSE(leftover->counted);
    } else {
      EXPECT_FALSE(leftover);
    }
    finish(pairing, false);
    close(ends[0]);
    close(ends[1]);
  }
}

// The report's findings on two files of one text a line, `prefixes[k]`
// before the translation's text k (a tab line, say), and
// `original_prefixes[k]` before the original's, annotated as a run does.
std::vector<Finding> findings_on(const std::vector<std::string>& originals,
                                 const std::vector<std::string>& translations,
                                 const std::vector<std::string>& prefixes,
                                 const std::vector<std::string>& original_prefixes = {}) {
  std::string original, translation;
  for (std::size_t k = 0; k < originals.size(); ++k)
    original += (k < original_prefixes.size() ? original_prefixes[k] : "") + originals[k] + "\n";
  for (std::size_t k = 0; k < translations.size(); ++k)
    translation += (k < prefixes.size() ? prefixes[k] : "") + translations[k] + "\n";
  write_test_file("original.txt", original);
  write_test_file("translation.txt", translation);
  LineSource original_source, translation_source;
  PairReportPointer report = create_pair_report();
  EXPECT_TRUE(open(original_source, "original.txt", default_block_size));
  EXPECT_TRUE(open(translation_source, "translation.txt", default_block_size));
  PairingOutcome outcome = pair_lines(original_source, translation_source, nullptr, *report);
  std::optional<Leftover> leftover = count_leftover(original_source, translation_source, outcome);
  KeptLine left_lines[align_band];
  finish_report(*report, texts_left(leftover, left_lines));
  note_findings(*report, outcome.noted, original_source, translation_source);
  close(original_source);
  close(translation_source);
  return {outcome.noted.findings, outcome.noted.findings + outcome.noted.count};
}

// The small program's messages, and after the first 30 of them a row of
// 40 made-up names of one length, translated alike (a game's kinds of one
// unit, all "Einheit"): the row tells nothing of where a shift in it begins.
void messages_and_a_row(std::vector<std::string>& originals, std::vector<std::string>& translations) {
  for (const auto& pair : test::message_pairs()) {
    originals.emplace_back(pair.original);
    translations.emplace_back(pair.translation);
  }
  std::uint32_t seed = 7;
  for (long k = 0; k < 40; ++k) {
    std::string name(6, 'a');
    for (char& letter : name) {
      seed = seed * 1103515245u + 12345u;
      letter = static_cast<char>('a' + (seed >> 16) % 26);
    }
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    originals.insert(originals.begin() + 30 + k, name);
    translations.insert(translations.begin() + 30 + k, "Einheit");
  }
}

// A text of the row turned into a passed-over line (a tab before it): the
// scores see the shift only where the row ends, the line passed over up to
// passed_over_reach texts before tells where it began, and is named.
TEST_F(PairingTest, ATextPassedOverPlacesTheShiftAmongTextsThatTellNothing) {
  std::vector<std::string> originals, translations;
  messages_and_a_row(originals, translations);
  EXPECT_TRUE(findings_on(originals, translations, {}).empty());
  for (std::size_t at : {56u, 60u, 66u}) {
    SCOPED_TRACE("the text at " + std::to_string(at));
    std::vector<std::string> prefixes(at + 1);
    prefixes[at] = "\t";
    std::vector<Finding> findings = findings_on(originals, translations, prefixes);
    ASSERT_EQ(findings.size(), 1u);
    const Finding& shift = findings[0];
    EXPECT_EQ(shift.original_line, at + 1);
    EXPECT_EQ(shift.translation_line, at + 2);  // the text after the line passed over
    EXPECT_EQ(shift.direction, Direction::translation_missing);
    EXPECT_EQ(shift.note ? shift.note->number : 0, at + 1);
  }
}

// A line both files pass over at the same place (a note, a path) in a row
// that tells nothing is no lost text: a text lost a few texts after it is
// named where it is without the line, and the line is not named.
TEST_F(PairingTest, ALinePassedOverInBothFilesIsNoLostText) {
  std::vector<std::string> originals, translations;
  messages_and_a_row(originals, translations);
  for (std::size_t lost : {50u, 58u, 64u}) {
    for (std::size_t before : {1u, 4u, 8u}) {
      SCOPED_TRACE("the text at " + std::to_string(lost) + ", the line " + std::to_string(before) + " before");
      std::vector<std::string> slipped = translations;
      slipped.erase(slipped.begin() + static_cast<long>(lost));
      std::vector<Finding> alone = findings_on(originals, slipped, {});
      ASSERT_EQ(alone.size(), 1u);
      std::vector<std::string> prefixes(lost - before + 1), original_prefixes(lost - before + 1);
      prefixes[lost - before] = original_prefixes[lost - before] = "\t/usr/share/units\n";
      std::vector<Finding> findings = findings_on(originals, slipped, prefixes, original_prefixes);
      ASSERT_EQ(findings.size(), 1u);
      EXPECT_EQ(findings[0].pair, alone[0].pair);
      EXPECT_FALSE(findings[0].note);
    }
  }
}

// The small program's messages, and after the first 30 of them a row of 40
// made-up names of 5 to 7 letters, translated by others as long: each pair
// of the row leans a little to one offset or another by its lengths, which
// over a dozen pairs adds up to more than a single lean tells.
void messages_and_a_row_of_lengths(std::vector<std::string>& originals, std::vector<std::string>& translations) {
  for (const auto& pair : test::message_pairs()) {
    originals.emplace_back(pair.original);
    translations.emplace_back(pair.translation);
  }
  std::uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (long k = 0; k < 40; ++k) {
    std::string name(5 + next() % 3, 'a'), translated(5 + next() % 3, 'a');
    for (std::string* text : {&name, &translated}) {
      for (char& letter : *text) letter = static_cast<char>('a' + next() % 26);
      (*text)[0] = static_cast<char>((*text)[0] - 'a' + 'A');
    }
    originals.insert(originals.begin() + 30 + k, name);
    translations.insert(translations.begin() + 30 + k, translated);
  }
}

// A text of that row turned into a passed-over line, the only one in the
// file: the scores place the shift near the row's end, and the line, a dozen
// texts before, is taken for the lost text. With translator's notes on tab
// lines among the first texts, passed-over lines are no rare thing in the
// file, and the shift stays where the scores place it.
TEST_F(PairingTest, ARarePassedOverTextPlacesTheShiftAmongTextsThatLeanLittle) {
  std::vector<std::string> originals, translations;
  messages_and_a_row_of_lengths(originals, translations);
  EXPECT_TRUE(findings_on(originals, translations, {}).empty());
  for (std::size_t at : {49u, 53u, 57u}) {
    SCOPED_TRACE("the text at " + std::to_string(at));
    std::vector<std::string> prefixes(at + 1);
    prefixes[at] = "\t";
    std::vector<Finding> findings = findings_on(originals, translations, prefixes);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].original_line, at + 1);
    EXPECT_EQ(findings[0].note ? findings[0].note->number : 0, at + 1);
    for (std::size_t k = 0; k < 24; k += 6) prefixes[k] = "\ta note of the translator\n";
    findings = findings_on(originals, translations, prefixes);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_GT(findings[0].pair, at + 2);
    EXPECT_FALSE(findings[0].note);
  }
}

// A translator's notes on tab lines, one in twelve, and a text lost among
// texts that tell where they are: a note some texts away is no reason to
// move the shift, which the scores place well.
TEST_F(PairingTest, ALinePassedOverDoesNotMoveAShiftTheScoresPlaceWell) {
  std::vector<std::string> originals, translations, prefixes;
  for (int copy = 0; copy < 2; ++copy) {
    for (const auto& pair : test::message_pairs()) {
      originals.emplace_back(pair.original);
      translations.emplace_back(pair.translation);
    }
  }
  for (std::size_t k = 0; k < translations.size(); ++k)
    prefixes.push_back(k % 12 == 0 ? "\ta note of the translator\n" : "");
  EXPECT_TRUE(findings_on(originals, translations, prefixes).empty());
  for (std::size_t lost : {54u, 78u, 102u}) {
    SCOPED_TRACE("the text at " + std::to_string(lost));
    std::vector<std::string> slipped = translations, slipped_prefixes = prefixes;
    slipped.erase(slipped.begin() + static_cast<long>(lost));
    slipped_prefixes.erase(slipped_prefixes.begin() + static_cast<long>(lost));
    std::vector<Finding> findings = findings_on(originals, slipped, slipped_prefixes);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NEAR(static_cast<double>(findings[0].pair), static_cast<double>(lost), 2.0);
    EXPECT_FALSE(findings[0].note);
  }
}

// Where the pairs stop matching (the messages right, then the rest of
// their translations shuffled), the whole judging may find a shift by
// chance among the pairs that no longer match before the report knows that
// they do not: such a shift is not noted while the verdict is out, and the
// one finding noted says where they stop.
TEST_F(PairingTest, AShiftFoundWhereThePairsStopMatchingIsNotNoted) {
  const struct {
    int copies;
    std::size_t right;
    unsigned seed;
  } cases[] = {{2, 150, 9}, {3, 200, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.copies) + " copies, right for " + std::to_string(c.right));
    std::vector<std::string> originals, translations;
    for (int copy = 0; copy < c.copies; ++copy) {
      for (const auto& pair : test::message_pairs()) {
        originals.emplace_back(pair.original);
        translations.emplace_back(pair.translation);
      }
    }
    std::shuffle(translations.begin() + static_cast<long>(c.right), translations.end(), std::minstd_rand(c.seed));
    std::vector<Finding> findings = findings_on(originals, translations, {});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_TRUE(findings[0].unmatched);
    EXPECT_LE(std::labs(static_cast<long>(findings[0].original_line) - static_cast<long>(c.right + 1)), 2);
  }
}

}  // namespace
