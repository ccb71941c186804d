// End to end: the built program's console output, standard error, fixed.txt
// and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "message_pairs.h"
#include "run/e2e_support.h"

namespace {

using namespace std::string_literals;
using linemend::test::Slip;
namespace test = linemend::test;

const std::string precious = "an earlier fixed.txt\n";

TEST_F(LinemendRun, CompletedRunPrintsFourMessagesAndWritesThePairs) {
  write("original.txt",
        "// Menu texts\r\nNew game\r\n\r\nLoad game\r\n// end of menu\r\n!!! end\r\nunused\r\n");
  write("translation.txt", "// Menütexte\r\nNeues Spiel\r\n\r\nSpiel laden\r\nEnde\r\nunbenutzt\r\n");
  expect_run(run({"original.txt", "translation.txt"}),
             banner("original.txt", "translation.txt") + console(done_message), "", 0,
             fixed_header + "New game\nNeues Spiel\nLoad game\nSpiel laden\n!!! end\nEnde\n");
}

// --help and --version answer as alone wherever they stand before the
// files; a long option the tool does not have is a usage error; a lone word,
// or nothing, is the usage line.
TEST_F(LinemendRun, HelpVersionAndTheUsageLine) {
  write("fixed.txt", precious);
  write("x.txt", "A\n");
  std::vector<std::vector<std::string>> asking_help = {{"--help"}, {"-h"}, {"--help", "x.txt"},
                                                       {"--check", "-h", "x.txt", "x.txt"}};
  if (testing_windows_build()) asking_help.push_back({"/?"});
  for (const std::vector<std::string>& arguments : asking_help) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    RunResult result = run(arguments);
    EXPECT_TRUE(result.out.starts_with(console(usage_message + "\n"))) << result.out;
    for (const char* part : {"fixed.txt", "--mend", "--version", "Exit status: 0", "man linemend"})
      EXPECT_NE(result.out.find(part), std::string::npos) << part;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  expect_run(run({"--version"}), console("linemend 1.14.0\n"), "", 0, precious);
  expect_run(run({"-o", "y.txt", "--version", "x.txt"}), console("linemend 1.14.0\n"), "", 0, precious);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"x.txt"}, {"-v"}}) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments[0]);
    expect_run(run(arguments), console(usage_message), "", 2, precious);
  }
  for (const std::string unknown : {"--helps", "--version=1", "--verbose"}) {
    SCOPED_TRACE(unknown);
    expect_run(run({unknown}), console(usage_message), console("linemend: unrecognized option '" + unknown + "'\n"),
               2, precious);
    expect_run(run({unknown, "x.txt", "x.txt"}), console(usage_message),
               console("linemend: unrecognized option '" + unknown + "'\n"), 2, precious);
  }
}

// Arguments after the two files are ignored, with a warning first, which a
// run that then fails to open an input still gives.
TEST_F(LinemendRun, ArgumentsAfterTheSecondAreIgnored) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  const std::string warning = console("linemend: warning: arguments after the second file are ignored\n");
  expect_run(run({"o.txt", "t.txt", "missing.txt", "more.txt"}), banner("o.txt", "t.txt") + console(done_message),
             warning, 0, fixed_header + "A\na\n");
  write("fixed.txt", precious);
  expect_run(run({"o.txt", "missing.txt", "more.txt"}), "Error opening input files.",
             warning + cannot("missing.txt", "open", "No such file or directory"), 1, precious);
  expect_run(run({"--check", "missing.txt", "t.txt", "more.txt"}), "",
             warning + cannot("missing.txt", "open", "No such file or directory"), 1, precious);
}

// Each failure prints its message on standard output as before, then, on
// standard error, the file and the system's reason; fixed.txt is as it was.
TEST_F(LinemendRun, FailuresNameTheFileAndTheReason) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  std::filesystem::create_directory(path("folder"));
  const std::string missing = "No such file or directory", folder = "Is a directory";
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"missing.txt", "t.txt"}, cannot("missing.txt", "open", missing)},
      {{"o.txt", "missing.txt"}, cannot("missing.txt", "open", missing)},
      {{"missing.txt", "gone.txt"},
       cannot("missing.txt", "open", missing) + cannot("gone.txt", "open", missing)},
      {{"folder", "t.txt"}, cannot("folder", "open", folder)},
      {{"o.txt", "folder"}, cannot("folder", "open", folder)},
      {{"missing.txt", "folder"}, cannot("missing.txt", "open", missing) + cannot("folder", "open", folder)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    write("fixed.txt", precious);
    expect_run(run(c.arguments), "Error opening input files.", c.err, 1, precious);
  }
}

TEST_F(LinemendRun, AnInputThatMayNotBeReadIsNamed) {
  SKIP_UNLESS_NATIVE();
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  std::filesystem::permissions(path("t.txt"), std::filesystem::perms::none);
  expect_run(run({"o.txt", "t.txt"}), "Error opening input files.",
             cannot("t.txt", "open", "Permission denied"), 1, precious);
}

TEST_F(LinemendRun, FixedTxtAsAnInputIsRefusedAndLeftAlone) {
  write("fixed.txt", "A\nB\n");
  write("t.txt", "a\nb\n");
  std::filesystem::create_hard_link(path("fixed.txt"), path("hard.txt"));
  std::filesystem::create_symlink("fixed.txt", path("soft.txt"));
  std::filesystem::create_directory(path("sub"));
  const std::vector<std::vector<std::string>> cases = {
      {"fixed.txt", "t.txt"}, {"t.txt", "fixed.txt"}, {"fixed.txt", "fixed.txt"},
      {"hard.txt", "t.txt"},  {"t.txt", "soft.txt"},  {"sub/../fixed.txt", "t.txt"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    expect_run(
        run(arguments),
        banner(arguments[0], arguments[1]) + console("\nError: fixed.txt is one of the input files.\n"), "",
        1, "A\nB\n");
  }
}

// fixed.txt a link to an input: replacing the link would not harm the input,
// but the run would pair the file with what becomes of it; refused all the
// same, on what the link points to, not on the link.
TEST_F(LinemendRun, FixedTxtLinkedToAnInputIsRefused) {
  const std::string original = "A\nB\n", translation = "a\nb\n";
  for (const bool symbolic : {true, false}) {
    for (const char* input : {"o.txt", "t.txt"}) {
      SCOPED_TRACE(std::string(symbolic ? "symbolic" : "hard") + " link to " + input);
      write("o.txt", original);
      write("t.txt", translation);
      std::filesystem::remove(path("fixed.txt"));
      if (symbolic) {
        std::filesystem::create_symlink(input, path("fixed.txt"));
      } else {
        std::filesystem::create_hard_link(path(input), path("fixed.txt"));
      }
      RunResult result = run({"o.txt", "t.txt"});
      EXPECT_EQ(result.out,
                banner("o.txt", "t.txt") + console("\nError: fixed.txt is one of the input files.\n"));
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read("o.txt"), original);
      EXPECT_EQ(read("t.txt"), translation);
      EXPECT_EQ(std::filesystem::is_symlink(path("fixed.txt")), symbolic) << "fixed.txt left as it was";
    }
  }
}

TEST_F(LinemendRun, FixedTxtThatCannotBeReplacedIsReported) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  std::filesystem::create_directory(path("fixed.txt"));
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console("\nError creating fixed.txt.\n"),
             cannot("fixed.txt", "create", "Is a directory"), 1, "<folder>");
  EXPECT_TRUE(std::filesystem::is_directory(path("fixed.txt")));
}

// By its mode bits, for root too.
TEST_F(LinemendRun, AReadOnlyFixedTxtIsRefused) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  std::filesystem::permissions(path("fixed.txt"), std::filesystem::perms::owner_read);
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console("\nError creating fixed.txt.\n"),
             cannot("fixed.txt", "create", "Permission denied"), 1, precious);
}

TEST_F(LinemendRun, AReadErrorIsReported) {
  write("o.txt", "A\nB\n");
  RunResult result = run({"o.txt", "/proc/self/mem"});  // reading it at offset 0 fails
  EXPECT_EQ(result.out, banner("o.txt", "/proc/self/mem") + console("\nError reading input files.\n"));
  EXPECT_EQ(result.err, cannot("/proc/self/mem", "read", "Input/output error"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(fixed(), fixed_header);
}

TEST_F(LinemendRun, BannerShowsTheArgumentsAsGiven) {
  std::vector<std::vector<std::string>> cases = {
      {"my original.txt", "sub/../my translation.txt"},
      {"it's 'quoted'.txt", "100% %s %n %d.txt"},
      {"оригинал.txt", "翻訳 ファイル.txt"},
  };
  if (!runs_through_runner())
    cases.push_back({"\"double quoted\".txt", "t.txt"});  // no Windows name holds '"'

  std::filesystem::create_directory(path("sub"));
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    write(arguments[0], "A\n");
    write(arguments[1], "a\n");
    expect_run(run(arguments), banner(arguments[0], arguments[1]) + console(done_message), "", 0,
               fixed_header + "A\na\n");
  }
}

TEST_F(LinemendRun, TheSamePathTwiceDoublesEachLine) {
  write("same.txt", "A\n// c\nB\n");
  expect_run(run({"same.txt", "same.txt"}), banner("same.txt", "same.txt") + console(done_message), "", 0,
             fixed_header + "A\nA\nB\nB\n");
}

TEST_F(LinemendRun, EmptyOriginalWritesTheHeaderAlone) {
  write("o.txt", "// only a comment\r\n\r\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  expect_run(
      run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message),
      console("t.txt:1: warning: the original ended after 0 pairs; 1 text of the translation from "
              "this line on is not in fixed.txt\n"),
      0, fixed_header);
}

// What one side has left when the other ends is counted exactly: lines as
// the tool reads them (CR LF or LF ends a line, a lone CR none, a leading
// UTF-8 mark is no line, Ctrl-Z ends the file), and on the original side up
// to and including an end marker, which would have been the last pair.
TEST_F(LinemendRun, WhatOneSideHasLeftIsCounted) {
  const std::string ran_out = "warning: the translation ran out after ";
  const std::string ended = "warning: the original ended after ";
  const struct {
    const char* name;
    std::string original, translation, err;
  } cases[] = {
      {"many texts left, crlf", "A\r\nB\r\n// c\r\n\r\nC\r\nD\r\n", "a\r\n",
       "o.txt:2: " + ran_out +
           "1 pair; 3 texts of the original from this line on are not in fixed.txt\n"},
      {"one text left, lf", "A\nB\n", "a\n",
       "o.txt:2: " + ran_out +
           "1 pair; 1 text of the original from this line on is not in fixed.txt\n"},
      {"a leading mark and a lone cr",
       "\xef\xbb\xbf"
       "A\rx\nB\r\nC",
       "a\n",
       "o.txt:2: " + ran_out +
           "1 pair; 2 texts of the original from this line on are not in fixed.txt\n"},
      {"ctrl-z part-way",
       "A\nB\nC\x1a"
       "D\nE\n",
       "a\n",
       "o.txt:2: " + ran_out +
           "1 pair; 2 texts of the original from this line on are not in fixed.txt\n"},
      {"up to and including the end marker", "A\nB\n!!! end\nC\n", "a\n",
       "o.txt:2: " + ran_out +
           "1 pair; 2 texts of the original from this line on are not in fixed.txt\n"},
      {"an empty translation", "\nA\nB", "",
       "o.txt:2: " + ran_out +
           "0 pairs; 2 texts of the original from this line on are not in fixed.txt\n"},
      {"the original ends first", "A\nB\n", "a\nb\n\n// c\nc\nd",
       "t.txt:5: " + ended +
           "2 pairs; 2 texts of the translation from this line on are not in fixed.txt\n"},
      {"the original's last line without lf", "A", "a\r\nb\r\n",
       "t.txt:2: " + ended +
           "1 pair; 1 text of the translation from this line on is not in fixed.txt\n"},
      {"both end together", "A\nB\n", "a\nb\n// c\n", ""},
      {"the end marker leaves nothing to say", "A\n!!!\nC\n", "a\nb\nc\nd\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("o.txt", c.original);
    write("t.txt", c.translation);
    RunResult result = run({"o.txt", "t.txt"});
    EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console(done_message));
    EXPECT_EQ(result.err, console(c.err));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(LinemendRun, UnchangedTranslationsGiveAnEmptyReport) {
  TranslationFiles files = translation_files(message_texts(false), message_texts(true));
  write("o.txt", files.original_bytes);
  write("t.txt", files.translation_bytes);
  RunResult result = run({"o.txt", "t.txt"});
  EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console(done_message));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST_F(LinemendRun, ATranslatorsSlipIsNamedNearWhereItIs) {
  const std::string shifted = "warning: the pairs look shifted from here on; this text is paired with o.txt:";
  const std::size_t texts = linemend::test::message_pairs().size();
  const std::string ran_out = "warning: the translation ran out after " + std::to_string(texts - 1) +
                              " pairs; 1 text of the original from this line on is not in fixed.txt";
  const std::string ended = "warning: the original ended after " + std::to_string(texts) +
                            " pairs; 1 text of the translation from this line on is not in fixed.txt";
  const struct {
    const char* name;
    int kind;            // 0 lost, 1 doubled, 2 joined, 3 split, 4 begins with a tab, 5 lost and put back
    std::size_t at;      // the translation text it happens to
    std::size_t wrong;   // the first pair that is wrong, counted from 0
    std::string count;   // the count line's words, "" for none
  } cases[] = {
      {"a text lost", 0, 47, 47,
       ran_out},
      {"a text written twice", 1, 62, 63,
       ended},
      {"two texts joined", 2, 35, 35,
       ran_out},
      {"a text split", 3, 80, 81,
       ended},
      {"a text that begins with a tab", 4, 52, 52,
       ran_out},
      {"a text among the last that begins with a tab", 4, texts - 5, texts - 5, ran_out},
      {"a text lost and another put in further on", 5, 30, 30, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> original = message_texts(false), translation = message_texts(true);
    const Slip slips[] = {Slip::translation_lost, Slip::translation_doubled, Slip::translations_joined,
                          Slip::translation_split, Slip::translation_passed_over, Slip::translation_lost};
    test::make_slip(original, translation, slips[c.kind], c.at);
    std::size_t tab_text = c.kind == 4 ? c.at : 0;
    if (c.kind == 5) translation.insert(translation.begin() + 75, "Verbindung wird getrennt");
    TranslationFiles files = translation_files(message_texts(false), translation);
    write("o.txt", files.original_bytes);
    write("t.txt", files.translation_bytes);
    RunResult result = run({"o.txt", "t.txt"});
    EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console(done_message));
    EXPECT_EQ(result.status, 0);
    std::vector<ReportLine> lines = report_lines(result.err);
    ASSERT_GE(lines.size(), 1u) << result.err;
    // The shift line: a pair as fixed.txt has it, near the first wrong one.
    const ReportLine& shift = lines[0];
    ASSERT_EQ(shift.file, "t.txt");
    ASSERT_EQ(shift.words.substr(0, shifted.size()), shifted) << shift.words;
    std::size_t original_line = std::stoul(shift.words.substr(shifted.size()));
    auto pair = std::find(files.original_lines.begin(), files.original_lines.end(), original_line);
    ASSERT_NE(pair, files.original_lines.end()) << "not a text's line: " << original_line;
    std::size_t named = static_cast<std::size_t>(pair - files.original_lines.begin());
    // Tab lines are passed over, so the translation's kept texts are those
    // without it.
    std::vector<std::size_t> kept_lines;
    for (std::size_t k = 0; k < files.translation_lines.size(); ++k)
      if (c.kind != 4 || k != tab_text) kept_lines.push_back(files.translation_lines[k]);
    EXPECT_EQ(shift.line, kept_lines[named]) << "the translation paired with it";
    EXPECT_LE(named, c.wrong + 2);
    EXPECT_GE(named + 2, c.wrong);
    // The note that names the text to look at, in the file that changed.
    ASSERT_GT(lines.size(), 1u) << result.err;
    const ReportLine& direction = lines[1];
    bool extra = c.kind == 1 || c.kind == 3, joined = c.kind == 2;
    EXPECT_EQ(direction.file, extra || joined ? "t.txt" : "o.txt");
    EXPECT_EQ(direction.words, extra    ? "note: this text looks like one too many"
                               : joined ? "note: this text looks like two joined"
                                        : "note: the translation of this text looks missing");
    const std::vector<std::size_t>& text_lines = extra || joined ? files.translation_lines : files.original_lines;
    auto text = std::find(text_lines.begin(), text_lines.end(), direction.line);
    ASSERT_NE(text, text_lines.end()) << "not a text's line: " << direction.line;
    std::size_t slipped = extra ? c.at + 1 : c.at;  // the text added, or the one whose partner went
    EXPECT_LE(std::labs(static_cast<long>(text - text_lines.begin()) - static_cast<long>(slipped)), 2);
    std::size_t next = 2;
    if (c.kind == 4) {
      ASSERT_GT(lines.size(), next);
      EXPECT_EQ(lines[next].file, "t.txt");
      EXPECT_EQ(lines[next].line, files.translation_lines[tab_text]);
      EXPECT_EQ(lines[next].words, "note: this line is passed over because it begins with a tab");
      ++next;
    }
    if (c.kind == 5) {
      ASSERT_GT(lines.size(), next);
      EXPECT_EQ(lines[next].file, "t.txt");
      EXPECT_EQ(lines[next].words, "note: the pairs look right again from here on");
      EXPECT_GT(lines[next].line, shift.line);
      ++next;
    }
    if (!c.count.empty()) {
      ASSERT_GT(lines.size(), next);
      EXPECT_EQ(lines[next].words, c.count);
      ++next;
    }
    EXPECT_EQ(lines.size(), next) << result.err;
  }
}

// A title line put before the first text: every pair is wrong from the
// first, and the report says so there, naming the title.
TEST_F(LinemendRun, ATitleLineAtTheTopIsNamed) {
  std::vector<std::string> translation = message_texts(true);
  translation.insert(translation.begin(), "Traduit par M. Keller, version 2");
  TranslationFiles files = translation_files(message_texts(false), translation);
  RunResult result = run_on(files.original_bytes, files.translation_bytes);
  std::vector<ReportLine> lines = report_lines(result.err);
  ASSERT_EQ(lines.size(), 3u) << result.err;
  EXPECT_EQ(lines[0].file, "t.txt");
  EXPECT_EQ(lines[0].line, files.translation_lines[0]);
  EXPECT_EQ(lines[0].words, "warning: the pairs look shifted from here on; this text is paired with o.txt:" +
                                std::to_string(files.original_lines[0]));
  EXPECT_EQ(lines[1].file, "t.txt");
  EXPECT_EQ(lines[1].line, files.translation_lines[0]);
  EXPECT_EQ(lines[1].words, "note: this text looks like one too many");
  EXPECT_EQ(lines[2].words.substr(0, 34), "warning: the original ended after ");
}

// Two files that do not belong together: one line says so, in the place of
// the shift lines; --check counts it as a warning.
TEST_F(LinemendRun, FilesThatDoNotBelongTogetherAreSaidToBeSo) {
  std::vector<std::string> translation = message_texts(true);
  std::reverse(translation.begin(), translation.end());
  TranslationFiles files = translation_files(message_texts(false), translation);
  const std::string unrelated =
      console("linemend: t.txt: warning: the pairs do not look like texts and their translations; check that "
              "these two files belong together\n");
  RunResult result = run_on(files.original_bytes, files.translation_bytes);
  EXPECT_EQ(result.err, unrelated);
  EXPECT_EQ(result.status, 0);
  result = run({"--check", "o.txt", "t.txt"});
  EXPECT_EQ(result.err, unrelated);
  EXPECT_EQ(result.status, 3);
}

// A translation with a translator's note, a tab line, before every text,
// and one text turned into such a line: found some way on, after hundreds
// of notes have been read, the line that was passed over is still named.
TEST_F(LinemendRun, ATextPassedOverAmongManyNotesIsNamed) {
  std::vector<std::string> originals, translations;
  for (int copy = 0; copy < 4; ++copy) {
    for (const std::string& text : message_texts(false)) originals.push_back(text);
    for (const std::string& text : message_texts(true)) translations.push_back(text);
  }
  constexpr std::size_t slipped = 300;
  std::string original_bytes, translation_bytes;
  std::size_t line = 0, slipped_line = 0;
  for (std::size_t k = 0; k < originals.size(); ++k) {
    original_bytes += originals[k] + "\n";
    translation_bytes += "\tnote " + std::to_string(k) + "\n";
    ++line;
    if (k == slipped) slipped_line = line + 1;
    translation_bytes += (k == slipped ? "\t" : "") + translations[k] + "\n";
    ++line;
  }
  RunResult result = run_on(original_bytes, translation_bytes);
  std::vector<ReportLine> lines = report_lines(result.err);
  ASSERT_EQ(lines.size(), 4u) << result.err;
  EXPECT_NE(lines[0].words.find("the pairs look shifted from here on"), std::string::npos);
  EXPECT_EQ(lines[1].words, "note: the translation of this text looks missing");
  EXPECT_EQ(lines[2].file, "t.txt");
  EXPECT_EQ(lines[2].words, "note: this line is passed over because it begins with a tab");
  // The slipped text's line or the note right after it: the last passed
  // over before the next text is the one kept.
  EXPECT_GE(lines[2].line, slipped_line);
  EXPECT_LE(lines[2].line, slipped_line + 1);
}

// Every kind of located line reads in Vim's default 'errorformat' as the
// file and line it names: a shift, its note, a passed-over line, right
// again, a count. Lines that name no line of a file are no entry.
TEST_F(LinemendRun, LocatedLinesReadInVimsQuickfixList) {
  SKIP_UNLESS_NATIVE();
  if (std::system("vim --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no vim here";
  std::string err;
  for (int kind : {0, 1}) {
    std::vector<std::string> original = message_texts(false), translation = message_texts(true);
    if (kind == 0) test::make_slip(original, translation, Slip::translation_passed_over, 52);
    if (kind == 1) {
      test::make_slip(original, translation, Slip::translation_lost, 30);
      translation.insert(translation.begin() + 75, "Verbindung wird getrennt");
    }
    TranslationFiles files = translation_files(original, translation);
    err += run_on(files.original_bytes, files.translation_bytes).err;
  }
  err += "linemend: t.txt: note: 2 more places look shifted; mend the first ones and run again\n";
  write("err.txt", err);
  std::string vim = "cd '" + dir_.root +
                    "' && vim -es -N -u NONE -i NONE -c 'cfile err.txt' -c 'call writefile(map(getqflist(), "
                    "{_, e -> bufname(e.bufnr) . \":\" . e.lnum . \":\" . e.valid}), \"entries.txt\")' -c 'qa!'";
  ASSERT_EQ(std::system(vim.c_str()), 0);
  std::string expected, kinds;
  for (const ReportLine& line : report_lines(err.substr(0, err.rfind("linemend: ")))) {
    expected += line.file + ":" + std::to_string(line.line) + ":1\n";
    kinds += line.words.substr(0, line.words.find(':')) + " ";
  }
  EXPECT_NE(kinds.find("warning"), std::string::npos);
  EXPECT_NE(kinds.find("note"), std::string::npos);
  expected += ":0:0\n";  // the count of more places, which names no line
  EXPECT_EQ(read("entries.txt"), expected) << err;
}

// The unrelated line takes the place of the shift lines, where the report
// found some on the way: three copies of the messages against their
// translations turned round by 36 and by 85 texts have both.
TEST_F(LinemendRun, NoShiftLineFollowsTheUnrelatedLine) {
  for (long turn : {36, 85}) {
    SCOPED_TRACE("turned by " + std::to_string(turn));
    std::vector<std::string> original, translation;
    for (int copy = 0; copy < 3; ++copy) {
      std::vector<std::string> texts = message_texts(false), translated = message_texts(true);
      original.insert(original.end(), texts.begin(), texts.end());
      translation.insert(translation.end(), translated.begin(), translated.end());
    }
    std::rotate(translation.begin(), translation.begin() + turn, translation.end());
    TranslationFiles files = translation_files(original, translation);
    RunResult result = run_on(files.original_bytes, files.translation_bytes);
    EXPECT_EQ(result.err, console("linemend: t.txt: warning: the pairs do not look like texts and their "
                                  "translations; check that these two files belong together\n"));
  }
}

// Files right for their first part and out of order after it: one shift
// line where the pairs stop matching, with a note that says no text near
// fits, and nothing after; --check counts it as a warning.
TEST_F(LinemendRun, PairsThatStopMatchingGetOneShiftLineWhereTheyStop) {
  std::vector<std::string> translation = message_texts(true);
  std::shuffle(translation.begin() + 70, translation.end(), std::minstd_rand(7));
  TranslationFiles files = translation_files(message_texts(false), translation);
  RunResult result = run_on(files.original_bytes, files.translation_bytes);
  EXPECT_EQ(result.status, 0);
  std::vector<ReportLine> lines = report_lines(result.err);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  for (const ReportLine& line : lines) {
    EXPECT_EQ(line.file, "t.txt");
    EXPECT_EQ(line.line, files.translation_lines[70]);
  }
  EXPECT_EQ(lines[0].words, "warning: the pairs look shifted from here on; this text is paired with o.txt:" +
                                std::to_string(files.original_lines[70]));
  EXPECT_EQ(lines[1].words, "note: from here on the texts do not look like translations of the originals near them");
  EXPECT_EQ(run({"--check", "o.txt", "t.txt"}).status, 3);
}

// Ten shift lines at the most; past them, one line counts the rest, in the
// translation, and none says "0 more". Each copy of the messages loses a
// translation and has another written twice further on, so that the pairs
// are right again before the next copy.
TEST_F(LinemendRun, PastTenShiftLinesTheRestAreCounted) {
  for (int slips : {9, 10, 11, 12}) {
    SCOPED_TRACE(std::to_string(slips) + " slips");
    std::vector<std::string> original, translation;
    for (int copy = 0; copy < slips + 1; ++copy) {
      std::vector<std::string> texts = message_texts(false), translated = message_texts(true);
      if (copy > 0) {
        translated.insert(translated.begin() + 80, translated[80]);
        translated.erase(translated.begin() + 30);
      }
      original.insert(original.end(), texts.begin(), texts.end());
      translation.insert(translation.end(), translated.begin(), translated.end());
    }
    TranslationFiles files = translation_files(original, translation);
    RunResult result = run_on(files.original_bytes, files.translation_bytes);
    std::size_t shift_lines = 0;
    for (std::size_t at = 0; (at = result.err.find("the pairs look shifted", at)) != std::string::npos; ++at)
      ++shift_lines;
    EXPECT_EQ(shift_lines, std::min(slips, 10));
    std::string more = slips > 10 ? console("linemend: t.txt: note: " + std::to_string(slips - 10) + " more place" +
                                            (slips == 11 ? " looks" : "s look") +
                                            " shifted; mend the first ones and run again\n")
                                  : "";
    EXPECT_EQ(result.err.find("more place") == std::string::npos, more.empty()) << result.err;
    EXPECT_TRUE(result.err.ends_with(more)) << result.err;
  }
}

// A text of the original written twice: the note names the original's copy.
TEST_F(LinemendRun, AnOriginalTextOneTooManyIsNamedInTheOriginal) {
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  std::size_t first_wrong = test::make_slip(original, translation, Slip::original_doubled, 66);
  TranslationFiles files = translation_files(original, translation);
  RunResult result = run_on(files.original_bytes, files.translation_bytes);
  std::vector<ReportLine> lines = report_lines(result.err);
  ASSERT_GE(lines.size(), 2u) << result.err;
  EXPECT_NE(lines[0].words.find("the pairs look shifted from here on"), std::string::npos);
  // Texts near it fit about as well: a note for each, the one named first,
  // which is the copy.
  ASSERT_GE(lines.size(), 3u) << result.err;
  for (std::size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(lines[n].file, "o.txt");
    EXPECT_EQ(lines[n].words, "note: this text looks like one too many (one of 2 texts that fit)");
    auto text = std::find(files.original_lines.begin(), files.original_lines.end(), lines[n].line);
    ASSERT_NE(text, files.original_lines.end()) << "not a text's line: " << lines[n].line;
    EXPECT_LE(std::labs(static_cast<long>(text - files.original_lines.begin()) - static_cast<long>(first_wrong)),
              n == 1 ? 1 : 4);
  }
  EXPECT_NE(lines[1].line, lines[2].line);
}

// A line both files pass over (a note at the same place in each) is no lost
// text: it neither moves the shift of a slip a few texts on nor is named.
TEST_F(LinemendRun, ALinePassedOverInBothFilesIsNoLostText) {
  for (std::size_t before : {0, 1, 2, 3, 4, 6, 8, 10, 12}) {
    SCOPED_TRACE(std::to_string(before) + " texts before the slip");
    std::vector<std::string> original = message_texts(false), translation = message_texts(true);
    const std::size_t slip_at = 60;
    test::make_slip(original, translation, Slip::translation_lost, slip_at);
    TranslationFiles files = translation_files(original, translation);
    // The note goes before text slip_at - before in each file.
    auto with_note = [&](const std::string& bytes, std::size_t line) {
      std::size_t at = 0;
      for (std::size_t k = 1; k < line; ++k) at = bytes.find('\n', at) + 1;
      return bytes.substr(0, at) + "\tusr/share/linemend\r\n" + bytes.substr(at);
    };
    std::string original_bytes = with_note(files.original_bytes, files.original_lines[slip_at - before]);
    std::string translation_bytes = with_note(files.translation_bytes, files.translation_lines[slip_at - before]);
    RunResult result = run_on(original_bytes, translation_bytes);
    EXPECT_EQ(result.err.find("passed over"), std::string::npos) << result.err;
    std::vector<ReportLine> lines = report_lines(result.err);
    ASSERT_GE(lines.size(), 2u) << result.err;
    // Text k's line, one more from the note on.
    std::size_t named = lines[1].line;
    std::size_t expected = files.original_lines[slip_at] + 1;
    EXPECT_LE(std::labs(static_cast<long>(named) - static_cast<long>(expected)), 3) << result.err;
  }
}

TEST_F(LinemendRun, AnOriginalTextThatBeginsWithASlashIsNoted) {
  // A line that begins with '/' is passed over, though it may be a text: the
  // original loses one the translator kept, in words of their own.
  std::vector<std::string> original = message_texts(false), translation = message_texts(true);
  original.insert(original.begin() + 58, "/tmp must be writable");
  translation.insert(translation.begin() + 58, "Das Verzeichnis /tmp muss beschreibbar sein");
  TranslationFiles files = translation_files(original, translation);
  RunResult result = run_on(files.original_bytes, files.translation_bytes);
  std::vector<ReportLine> lines = report_lines(result.err);
  ASSERT_EQ(lines.size(), 4u) << result.err;
  EXPECT_EQ(lines[0].file, "t.txt");
  EXPECT_NE(lines[0].words.find("the pairs look shifted from here on"), std::string::npos);
  // The translation's text whose original went, then why it went.
  EXPECT_EQ(lines[1].file, "t.txt");
  EXPECT_EQ(lines[1].line, files.translation_lines[58]);
  EXPECT_EQ(lines[1].words, "note: the original of this text looks missing");
  EXPECT_EQ(lines[2].file, "o.txt");
  EXPECT_EQ(lines[2].line, files.original_lines[58]);
  EXPECT_EQ(lines[2].words, "note: this line is passed over because it begins with '/'");
  EXPECT_EQ(lines[3].file, "t.txt");
  EXPECT_EQ(lines[3].words.substr(0, 35), "warning: the original ended after 1");
}

TEST_F(LinemendRun, ASideLeftOverThatNeverEndsIsNotCounted) {
  // A pipe may never end: what it has left is not read on to count, and the
  // run ends as soon as its pairs do.
  SKIP_UNLESS_NATIVE();
  const std::vector<FifoWriter::Chunk> endless = {{"a\nb\n"}, {"more\n", 1LL << 40}};
  {
    write("o.txt", "A\nB\n");
    FifoWriter translation(path("t.fifo"), endless);
    expect_run(run({"o.txt", "t.fifo"}), banner("o.txt", "t.fifo") + console(done_message), "", 0,
               fixed_header + "A\na\nB\nb\n");
  }
  {
    // The original text read and left without a partner is known, the rest not.
    write("t.txt", "a\n");
    FifoWriter original(path("o.fifo"), {{"A\nB\n"}, {"More\n", 1LL << 40}});
    expect_run(run({"o.fifo", "t.txt"}), banner("o.fifo", "t.txt") + console(done_message),
               console("o.fifo:2: warning: the translation ran out after 1 pair; the original's texts "
                       "from this line on are not in fixed.txt\n"),
               0, fixed_header + "A\na\n");
  }
}

// What Windows editors write for "Unicode": a byte-order mark, then each
// character in two bytes (four for UTF-32).
std::string wide_text(const std::string& ascii, int width, bool big_endian, bool marked = true) {
  std::string text;
  std::string mark =
      width == 2 ? (big_endian ? "\xfe\xff" : "\xff\xfe") : (big_endian ? "\0\0\xfe\xff"s : "\xff\xfe\0\0"s);
  if (marked) text = mark;
  for (char c : ascii) {
    std::string unit(width, '\0');
    unit[big_endian ? width - 1 : 0] = c;
    text += unit;
  }
  return text;
}

std::string wide_error(const std::string& path, int width) {
  return console("\nError: '" + path + "' is UTF-" + std::to_string(8 * width) +
                 " text. Save it as UTF-8 or ANSI and run again.\n");
}

TEST_F(LinemendRun, WideInputsAreRefusedAndFixedTxtLeftAlone) {
  const std::string text = "New game\r\nContinue\r\n";
  for (int width : {2, 4}) {
    for (bool big_endian : {false, true}) {
      write("o16.txt", wide_text(text, width, big_endian));
      write("t16.txt", wide_text(text, width, big_endian));
      write("o.txt", text);
      write("t.txt", text);
      write("fixed.txt", precious);
      const std::vector<std::vector<std::string>> cases = {{"o16.txt", "t.txt", "o16.txt"},
                                                           {"o.txt", "t16.txt", "t16.txt"},
                                                           {"o16.txt", "t16.txt", "o16.txt"}};
      for (const std::vector<std::string>& c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1] + (big_endian ? " big-endian" : " little-endian") + " UTF-" +
                     std::to_string(8 * width));
        expect_run(run({c[0], c[1]}), banner(c[0], c[1]) + wide_error(c[2], width), "", 1, precious);
      }
    }
  }
}

// The same through pipes, the mark's bytes arriving in separate writes: the
// reader gathers them itself, with no second open and no seek.
TEST_F(LinemendRun, WideInputsThroughPipesAreRefused) {
  SKIP_UNLESS_NATIVE();
  const std::string text = "New game\r\nContinue\r\n";
  for (int width : {2, 4}) {
    for (bool big_endian : {false, true}) {
      const std::string wide = wide_text(text, width, big_endian);
      const struct {
        bool original_wide, translation_wide;
        const char* named;
      } cases[] = {
          {true, false, "original.fifo"}, {false, true, "translation.fifo"}, {true, true, "original.fifo"}};
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named) + (big_endian ? " big-endian" : " little-endian") + " UTF-" +
                     std::to_string(8 * width));
        write("fixed.txt", precious);
        std::filesystem::remove(path("original.fifo"));
        std::filesystem::remove(path("translation.fifo"));
        auto chunks = [&](bool as_wide) {
          return as_wide ? std::vector<FifoWriter::Chunk>{{wide.substr(0, 1)}, {wide.substr(1)}}
                         : std::vector<FifoWriter::Chunk>{{text}};
        };
        FifoWriter original(path("original.fifo"), chunks(c.original_wide), 20);
        FifoWriter translation(path("translation.fifo"), chunks(c.translation_wide), 20);
        expect_run(run({"original.fifo", "translation.fifo"}),
                   banner("original.fifo", "translation.fifo") + wide_error(c.named, width), "", 1, precious);
      }
    }
  }
}

std::string utf16_warning(const std::string& path) {
  return console("linemend: " + path +
                 ": warning: this looks like UTF-16 text without a byte-order mark; save it as UTF-8 and run "
                 "again\n");
}

// UTF-16 without a mark is paired as the rules say (a guess must not stop a
// run), and the report says what it looks like; never for UTF-8 or ANSI.
TEST_F(LinemendRun, Utf16WithoutAMarkIsWarnedOf) {
  const std::string latin = "New game\r\nContinue\r\nLoad game\r\n";
  std::string cjk;  // "新しい", "続き", little-endian
  for (char16_t unit : u"\u65b0\u3057\u3044\r\n\u7d9a\u304d\r\n") {
    if (unit != 0) cjk += std::string{static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
  }
  const struct {
    const char* name;
    std::string original, translation, warned;
  } cases[] = {
      {"latin, little-endian, original", wide_text(latin, 2, false, false), latin, "o.txt"},
      {"latin, big-endian, translation", latin, wide_text(latin, 2, true, false), "t.txt"},
      {"cjk, little-endian", cjk, latin, "o.txt"},
      {"one short line", wide_text("Neues Spiel\r\n", 2, false, false), latin, "o.txt"},
      {"both", wide_text(latin, 2, true, false), wide_text(latin, 2, false, false), "both"},
      {"of odd size, the whole file read", wide_text(latin, 2, false, false) + "x", latin, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("o.txt", c.original);
    write("t.txt", c.translation);
    RunResult result = run({"o.txt", "t.txt"});
    EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console(done_message));
    if (c.warned.empty()) {
      EXPECT_EQ(result.err.find("UTF-16"), std::string::npos) << result.err;
      continue;
    }
    std::string warnings =
        c.warned == "both"s ? utf16_warning("o.txt") + utf16_warning("t.txt") : utf16_warning(c.warned);
    EXPECT_TRUE(result.err.starts_with(warnings)) << result.err;
    EXPECT_EQ(result.err.find("shifted"), std::string::npos) << "no shift lines for such a run";
    EXPECT_EQ(result.status, 0);
  }
  // UTF-8 and ANSI text, lines holding NUL bytes among them, is never taken
  // for UTF-16.
  for (const std::string& text : {"Datei \xf6"
                                  "ffnen\r\n\xc4nderung\r\n"s,
                                  "A\0B\nC\0\n"s, "name\0value\r\n"s, "\n\0a b//aaaa"s,
                                  "\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\n\xe7\xb6\x9a\xe3\x81\x8d\n"s}) {
    write("o.txt", text);
    write("t.txt", text);
    RunResult result = run({"o.txt", "t.txt"});
    EXPECT_EQ(result.err, "") << testing::PrintToString(text);
  }
}

// A file saved with CR alone would pair as one long line: once its whole
// data is read it is refused, the new file removed and the old one kept.
// Only the data counts: what follows a Ctrl-Z is no part of it.
TEST_F(LinemendRun, LinesEndedByCrAloneAreRefused) {
  const std::string mac = "New game\rContinue\rLoad game\r";
  const std::string unix_lines = "New game\nContinue\nLoad game\n";
  auto refusal = [](const std::string& path) {
    return console("\nError: '" + path +
                   "' has lines that end with CR alone. Save it with CR LF or LF line ends and run again.\n");
  };
  auto check_error = [](const std::string& path) {
    return console("linemend: " + path +
                   ": error: this file's lines end with CR alone; save it with CR LF or LF line ends and run again\n");
  };
  const struct {
    const char* name;
    std::string original, translation;
    const char* refused;  // the file named, or nullptr when the run completes
  } cases[] = {
      {"the translation", unix_lines, mac, "t.txt"},
      {"the original", mac, unix_lines, "o.txt"},
      {"both: the original named", mac, mac, "o.txt"},
      {"a CR alone and no line end at all", "New game\rContinue", unix_lines, "o.txt"},
      {"a line passed over", "/ New game\rContinue", unix_lines, "o.txt"},
      {"an LF after the first 4 KiB", std::string(5000, 'x') + "\r" + std::string(5000, 'y') + "\n", unix_lines,
       nullptr},
      {"a CR alone after 4 KiB", std::string(5000, 'x') + "\r" + std::string(5000, 'y'), unix_lines, "o.txt"},
      {"a CR at the very end", "New game\r", "Neues Spiel\r", nullptr},
      {"an LF after a Ctrl-Z", "New game\rContinue\x1a\n", unix_lines, "o.txt"},
      {"a CR only after a Ctrl-Z", "New game\x1a\rContinue", "Neues Spiel", nullptr},
      {"CR LF line ends", "New game\r\nContinue\r\n", "Neues Spiel\r\nFortsetzen\r\n", nullptr},
      {"a CR inside a line of an LF file", "New game\nContinue\rand more\n", unix_lines, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("o.txt", c.original);
    write("t.txt", c.translation);
    write("fixed.txt", precious);
    RunResult result = run({"o.txt", "t.txt"});
    RunResult checked = run({"--check", "o.txt", "t.txt"});
    EXPECT_TRUE(temporary_files().empty());
    if (c.refused == nullptr) {
      EXPECT_TRUE(result.out.ends_with(console(done_message))) << result.out;
      EXPECT_NE(fixed(), precious);
      EXPECT_EQ(result.err.find("CR alone"), std::string::npos) << result.err;
      EXPECT_NE(checked.status, 1);
      continue;
    }
    expect_run(result, banner("o.txt", "t.txt") + refusal(c.refused), "", 1, precious);
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err, check_error(c.refused));
    EXPECT_EQ(checked.status, 1);
  }
  // A file that looks like UTF-16 has that warning instead.
  write("o.txt", unix_lines);
  write("t.txt", wide_text("Neues Spiel\rFortsetzen\rSpiel laden\r", 2, false, false));
  RunResult result = run({"--check", "o.txt", "t.txt"});
  EXPECT_TRUE(result.err.starts_with(utf16_warning("t.txt"))) << result.err;
  EXPECT_EQ(result.err.find("CR alone"), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 3);
}

TEST_F(LinemendRun, BytesLikeTheStartOfAMarkThroughPipesAreOrdinaryText) {
  SKIP_UNLESS_NATIVE();
  FifoWriter original(path("original.fifo"), {{"\xff"}});
  FifoWriter translation(path("translation.fifo"), {{"\xff"}, {"\x41\r\n"}}, 20);
  expect_run(run({"original.fifo", "translation.fifo"}),
             banner("original.fifo", "translation.fifo") + console(done_message), "", 0,
             fixed_header + "\xff\n\xff\x41\n");
}

TEST_F(LinemendRun, BytesLikeTheStartOfAMarkAreOrdinaryText) {
  write("o.txt", "\xff");
  write("t.txt", "\xff\x41\r\n\xfe\n");
  expect_run(
      run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message),
      console("t.txt:2: warning: the original ended after 1 pair; 1 text of the translation from "
              "this line on is not in fixed.txt\n"),
      0, fixed_header + "\xff\n\xff\x41\n");
}

// What Windows Notepad wrote by default for years: UTF-8 with a mark, which
// hid the first line's comment and put every pair one line out of step.
TEST_F(LinemendRun, AUtf8MarkIsNoPartOfTheFirstLine) {
  const std::string original = "// Menu texts\r\nNew game\r\nLoad game\r\n";
  const std::string translation = "// Men\xc3\xbctexte\r\nNeues Spiel\r\nSpiel laden\r\n";
  const std::string pairs = fixed_header + "New game\nNeues Spiel\nLoad game\nSpiel laden\n";
  const std::string mark = "\xef\xbb\xbf";
  for (int marked = 1; marked <= 3; ++marked) {  // the translation, the original, both
    SCOPED_TRACE(marked);
    write("o.txt", (marked & 2 ? mark : "") + original);
    write("t.txt", (marked & 1 ? mark : "") + translation);
    expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), "", 0, pairs);
  }
}

// A standard output that cannot be written fails a completed run (0 becomes
// 1) and leaves the other statuses as they are; fixed.txt is the job.
TEST_F(LinemendRun, AConsoleThatCannotBeWrittenFailsOnlyACompletedRun) {
  SKIP_UNLESS_NATIVE();
  const std::string full_output = "linemend: standard output: cannot write: No space left on device\n";
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  std::filesystem::create_directory(path("folder"));
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"o.txt", "t.txt"}, 1},
      {{"--help"}, 1},
      {{"--version"}, 1},
      {{}, 2},
      {{"o.txt"}, 2},
      {{"missing.txt", "t.txt"}, 1},
      {{"folder", "missing.txt"}, 1},
      {{"o.txt", "/proc/self/mem"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
    std::filesystem::remove(path("fixed.txt"));
    RunOptions options;
    options.stdout_path = "/dev/full";
    RunResult result = run(c.arguments, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.err.ends_with(full_output)) << result.err;
  }
  RunOptions options;
  options.stdout_path = "/dev/full";
  expect_run(run({"o.txt", "t.txt"}, options), "", full_output, 1, fixed_header + "A\na\n");
  options = RunOptions();
  options.stderr_path = "/dev/full";
  write("short.txt", "A\nB\n");
  EXPECT_EQ(run({"short.txt", "t.txt"}, options).status, 0) << "a standard error that fails changes nothing";
}

TEST_F(LinemendRun, WindowsPathsWithBackslashesOpen) {
  SKIP_UNLESS_WINDOWS();
  std::filesystem::create_directory(path("my folder"));
  write("my folder/o.txt", "A\r\n");
  write("t.txt", "a\r\n");
  expect_run(run({"my folder\\o.txt", ".\\t.txt"}),
             banner("my folder\\o.txt", ".\\t.txt") + console(done_message), "", 0, fixed_header + "A\na\n");
}

// linemend.exe's manifest declares it long-path aware: a name of more than
// 260 characters opens where the system allows it.
TEST_F(LinemendRun, WindowsPathsLongerThan260CharactersOpen) {
  SKIP_UNLESS_WINDOWS();
  std::string folder;
  for (char c = 'a'; c < 'g'; ++c) folder += std::string(50, c) + "\\";
  std::string name = folder + "original.txt";
  ASSERT_GT(name.size(), 260u);
  std::string unix_folder = folder;
  std::replace(unix_folder.begin(), unix_folder.end(), '\\', '/');
  std::filesystem::create_directories(path(unix_folder));
  write(unix_folder + "original.txt", "A\r\n");
  write("t.txt", "a\r\n");
  expect_run(run({name, "t.txt"}), banner(name, "t.txt") + console(done_message), "", 0,
             fixed_header + "A\na\n");
}

// NUL is a character device that holds no data.
// Windows' device names are refused as an output, in any case, with any
// extension or folder, before anything is made.
TEST_F(LinemendRun, WindowsDeviceNamesAreRefusedAsOutputs) {
  SKIP_UNLESS_WINDOWS();
  write("o.txt", "A\r\n");
  write("t.txt", "a\r\n");
  for (const std::string name : {"NUL", "con", "Aux.txt", "COM1", "lpt9.log", "sub\\PRN", "CONOUT$"}) {
    SCOPED_TRACE(name);
    expect_run(run({"-o", name, "o.txt", "t.txt"}),
               banner("o.txt", "t.txt", name) + console("\nError creating " + name + ".\n"),
               cannot(name, "create", "Not a regular file"), 1, "<missing>");
    EXPECT_TRUE(temporary_files().empty());
  }
  // Names that only begin like one are files.
  expect_run(run({"-o", "console.txt", "o.txt", "t.txt"}), banner("o.txt", "t.txt", "console.txt") +
             console(done_message), "", 0, "<missing>");
  EXPECT_EQ(read("console.txt"), fixed_header + "A\na\n");
}

TEST_F(LinemendRun, WindowsNulDeviceIsAnEmptyInput) {
  SKIP_UNLESS_WINDOWS();
  write("t.txt", "a\r\n");
  expect_run(
      run({"NUL", "t.txt"}), banner("NUL", "t.txt") + console(done_message),
      console("t.txt:1: warning: the original ended after 0 pairs; 1 text of the translation "
              "from this line on is not in fixed.txt\n"),
      0, fixed_header);
  expect_run(
      run({"t.txt", "NUL"}), banner("t.txt", "NUL") + console(done_message),
      console("t.txt:1: warning: the translation ran out after 0 pairs; 1 text of the original "
              "from this line on is not in fixed.txt\n"),
      0, fixed_header);
}

// Started with its input from a file and its output to a pipe, as here, a
// Windows build never waits for Enter, whatever the console says.
TEST_F(LinemendRun, WindowsRunsThatAreRedirectedDoNotWait) {
  SKIP_UNLESS_WINDOWS();
  write("o.txt", "A\r\n");
  write("t.txt", "a\r\n");
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), "", 0,
             fixed_header + "A\na\n");
  expect_run(run({"missing.txt", "t.txt"}), "Error opening input files.",
             cannot("missing.txt", "open", "No such file or directory"), 1, fixed_header + "A\na\n");
}

}  // namespace

namespace {

const std::string ignored_warning = "linemend: warning: arguments after the second file are ignored\n";

// Command lines that are not understood get the Syntax line and one line
// that says why, open nothing and touch nothing; the others are read as the
// user meant them.
TEST_F(LinemendRun, CommandLinesAreReadAsMeant) {
  const struct {
    std::vector<std::string> arguments;
    std::string out, err;
    int status;
    std::string fixed_bytes;  // fixed.txt after the run
  } cases[] = {
      {{"en.txt", "de.txt", "-o", "de-fixed.txt"}, console(usage_message),
       "linemend: options go before the two files\n", 2, precious},
      {{"--check", "-o", "x", "en.txt", "de.txt"}, console(usage_message),
       "linemend: --check and -o cannot be used together\n", 2, precious},
      {{"--check", "-o", "x", "en.txt"}, console(usage_message), "linemend: --check and -o cannot be used together\n",
       2, precious},
      {{"--output=x", "--check", "en.txt", "de.txt"}, console(usage_message),
       "linemend: --check and --output cannot be used together\n", 2, precious},
      {{"-o", "x", "--output", "y", "en.txt", "de.txt"}, console(usage_message),
       "linemend: option '--output' is given twice\n", 2, precious},
      {{"--output", "x", "en.txt"}, console(usage_message), "linemend: two files are needed after the options\n", 2,
       precious},
      {{"--verbose", "en.txt", "de.txt"}, console(usage_message), "linemend: unrecognized option '--verbose'\n", 2,
       precious},
      {{"en.txt", "de.txt", "--verbose"}, console(usage_message), "linemend: unrecognized option '--verbose'\n", 2,
       precious},
      {{"--", "en.txt", "de.txt", "-o", "x"}, console(usage_message), "linemend: options go before the two files\n",
       2, precious},
      {{"--check", "--check", "en.txt", "de.txt"}, console(usage_message), "linemend: option '--check' is given twice\n", 2,
       precious},
      {{"en.txt", "de.txt", "--output="}, console(usage_message), "linemend: options go before the two files\n", 2,
       precious},
      {{"--output=", "en.txt", "de.txt"}, console(usage_message), "linemend: option '--output' needs a file name\n",
       2, precious},
      {{"-o"}, console(usage_message), "linemend: option '-o' needs a file name\n", 2, precious},
      {{"--check", "en.txt"}, console(usage_message), "linemend: two files are needed after the options\n", 2,
       precious},
      {{"en.txt", "de.txt", "de-fixed.txt"}, banner("en.txt", "de.txt") + console(done_message), ignored_warning, 0,
       fixed_header + "A\na\n"},
      {{"--", "-o", "de.txt"}, banner("-o", "de.txt") + console(done_message), "", 0, fixed_header + "dash\na\n"},
      {{"-notes.txt", "de.txt"}, banner("-notes.txt", "de.txt") + console(done_message), "", 0,
       fixed_header + "notes\na\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    write("en.txt", "A\n");
    write("de.txt", "a\n");
    write("-o", "dash\n");
    write("-notes.txt", "notes\n");
    write("fixed.txt", precious);
    RunResult result = run(c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, console(c.err));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(fixed(), c.fixed_bytes);
    EXPECT_EQ(read("de-fixed.txt"), "<missing>");
    EXPECT_EQ(read("x"), "<missing>");
  }
}

// --check reads and reports as a run does, says nothing on standard output,
// writes nothing, and tells by its status whether the report warned.
TEST_F(LinemendRun, CheckReportsWithoutWriting) {
  TranslationFiles files = translation_files(message_texts(false), message_texts(true));
  std::vector<std::string> lost = message_texts(true);
  lost.erase(lost.begin() + 40);
  TranslationFiles slipped = translation_files(message_texts(false), lost);
  const struct {
    const char* name;
    std::string original, translation;
    int status;
    std::string err_starts;  // the first line standard error holds, "" for none
  } cases[] = {
      {"the pairs right", files.original_bytes, files.translation_bytes, 0, ""},
      {"a text lost", slipped.original_bytes, slipped.translation_bytes, 3,
       "t.txt:"},
      {"one text left over", "A\nB\n", "a\n", 3,
       "o.txt:2: warning: the translation ran out after 1 pair; 1 text of the original from this line "
       "on is not paired\n"},
      {"texts left over", "A\n", "a\nb\nc\n", 3,
       "t.txt:2: warning: the original ended after 1 pair; 2 texts of the translation from this line "
       "on are not paired\n"},
      {"UTF-16 without a mark", wide_text("New game\r\nContinue\r\n", 2, false, false), "a\nb\n", 3,
       "linemend: o.txt: warning: this looks like UTF-16 text without a byte-order mark"},
      {"UTF-16 with a mark", "A\n", wide_text("a\r\n", 2, true), 1,
       "linemend: t.txt: error: this is UTF-16 text; save it as UTF-8 or ANSI and run again\n"},
      {"UTF-32 with a mark", wide_text("A\r\n", 4, false), "a\n", 1,
       "linemend: o.txt: error: this is UTF-32 text; save it as UTF-8 or ANSI and run again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("o.txt", c.original);
    write("t.txt", c.translation);
    write("fixed.txt", precious);
    RunResult result = run({"--check", "o.txt", "t.txt"});
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(console(c.err_starts))) << result.err;
    if (c.err_starts.empty()) {
      EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(fixed(), precious);
    EXPECT_TRUE(temporary_files().empty());
    // The same report as a run that writes, which writes the texts left
    // over in no fixed file.
    if (c.status != 1) {
      std::string written = run({"o.txt", "t.txt"}).err;
      for (std::size_t at; (at = written.find("not in fixed.txt")) != std::string::npos;)
        written.replace(at, 16, "not paired");
      EXPECT_EQ(written, result.err);
    }
  }
  write("fixed.txt", precious);
  expect_run(run({"--check", "missing.txt", "t.txt"}), "", cannot("missing.txt", "open", "No such file or directory"), 1,
             precious);
  if (!runs_through_runner()) {
    write("o.txt", "A\n");
    expect_run(run({"--check", "o.txt", "/proc/self/mem"}), "", cannot("/proc/self/mem", "read", "Input/output error"),
               1, precious);
  }
  // No fixed file is looked at: the old one may be checked as an input.
  write("fixed.txt", "A\n");
  write("t.txt", "a\n");
  expect_run(run({"--check", "fixed.txt", "t.txt"}), "", "", 0, "A\n");
  std::filesystem::remove(path("fixed.txt"));
  write("o.txt", "A\n");
  expect_run(run({"--check", "o.txt", "t.txt"}), "", "", 0, "<missing>");
}

// --check refuses standard output into an input, on standard error, in the
// GNU form.
TEST_F(LinemendRun, CheckWithTheConsoleIntoAnInputIsRefused) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  RunOptions options;
  options.stdout_path = path("t.txt");
  options.stdout_redirect = Redirect::append;
  RunResult result = run({"--check", "o.txt", "t.txt"}, options);
  EXPECT_EQ(result.err, console("linemend: error: the console output is redirected to an input file\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read("t.txt"), "a\n");
}

// The fixed file under its own name and under one given with -o in another
// folder: the same rules, the same bytes, the name said where fixed.txt is.
TEST_F(LinemendRun, AnOutputOfAnotherNameIsReplacedAsFixedTxtIs) {
  std::filesystem::create_directory(path("out"));
  for (const std::string name : {"fixed.txt", "out/de-fixed.txt"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> option;
    if (name != "fixed.txt") option = {"-o", name};
    auto args = [&](std::vector<std::string> files) {
      files.insert(files.begin(), option.begin(), option.end());
      return files;
    };
    auto leftovers = [&] {
      std::vector<std::string> found;
      for (const std::string folder : {"", "out"})
        for (const auto& entry : std::filesystem::directory_iterator(path(folder)))
          if (entry.path().filename().string().find(".linemend-") != std::string::npos)
            found.push_back(entry.path().string());
      return found;
    };
    auto reset = [&] {
      std::filesystem::remove_all(path(name));
      write("o.txt", "A\nB\n");
      write("t.txt", "a\nb\n");
      write(name, precious);
    };
    const std::string pairs = fixed_header + "A\na\nB\nb\n";

    reset();
    RunResult completed = run(args({"o.txt", "t.txt"}));
    EXPECT_EQ(completed.out, banner("o.txt", "t.txt", name) + console(done_message));
    EXPECT_EQ(completed.err, "");
    EXPECT_EQ(completed.status, 0);
    EXPECT_EQ(read(name), pairs);
    EXPECT_TRUE(leftovers().empty());

    reset();
    write("t.txt", "a\n");
    RunResult short_translation = run(args({"o.txt", "t.txt"}));
    EXPECT_EQ(short_translation.err, console("o.txt:2: warning: the translation ran out after 1 pair; 1 "
                                             "text of the original from this line on is not in " + name + "\n"));
    EXPECT_EQ(read(name), fixed_header + "A\na\n");

    reset();
    RunResult as_input = run(args({name, "t.txt"}));
    EXPECT_EQ(as_input.out, banner(name, "t.txt", name) + console("\nError: " + name + " is one of the input files.\n"));
    EXPECT_EQ(as_input.status, 1);
    EXPECT_EQ(read(name), precious);

    reset();
    RunOptions into_it;
    into_it.stdout_path = path(name);
    into_it.stdout_redirect = Redirect::append;
    RunResult redirected = run(args({"o.txt", "t.txt"}), into_it);
    EXPECT_EQ(redirected.err, console("Error: the console output is redirected to " + name + " or an input file.\n"));
    EXPECT_EQ(redirected.status, 1);
    EXPECT_EQ(read(name), precious);

    reset();
    std::filesystem::remove(path(name));
    std::filesystem::create_directory(path(name));
    RunResult folder = run(args({"o.txt", "t.txt"}));
    EXPECT_EQ(folder.out, banner("o.txt", "t.txt", name) + console("\nError creating " + name + ".\n"));
    EXPECT_EQ(folder.err, cannot(name, "create", "Is a directory"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(leftovers().empty());

    if (runs_through_runner()) continue;  // links, modes and size limits are this system's
    reset();
    std::filesystem::remove(path(name));
    std::filesystem::create_symlink(path("o.txt"), path(name));
    RunResult linked = run(args({"o.txt", "t.txt"}));
    EXPECT_EQ(linked.out, banner("o.txt", "t.txt", name) + console("\nError: " + name + " is one of the input files.\n"));
    EXPECT_EQ(read("o.txt"), "A\nB\n");

    reset();
    std::filesystem::permissions(path(name), std::filesystem::perms(0640));
    EXPECT_EQ(run(args({"o.txt", "t.txt"})).status, 0);
    EXPECT_EQ(std::filesystem::status(path(name)).permissions(), std::filesystem::perms(0640));

    reset();
    RunOptions limited;
    limited.file_size_limit = 50;
    RunResult full = run(args({"o.txt", "t.txt"}), limited);
    EXPECT_EQ(full.out, banner("o.txt", "t.txt", name) + "\nError writing " + name + ".\n");
    EXPECT_EQ(full.err, cannot(name, "write", "File too large"));
    EXPECT_EQ(read(name), precious);
    EXPECT_TRUE(leftovers().empty());
  }
}

// "2>&1" into a log or an editor's pane: each standard error line starts a
// line of its own there too.
TEST_F(LinemendRun, BothStreamsOnOnePipeKeepEveryLineApart) {
  SKIP_UNLESS_NATIVE();
  write("t.txt", "a\n");
  RunOptions joined;
  joined.stderr_to_stdout = true;
  RunResult result = run({"missing.txt", "t.txt"}, joined);
  EXPECT_EQ(result.out, "Error opening input files.\nlinemend: missing.txt: cannot open: No such file or directory\n");
  EXPECT_EQ(result.status, 1);
  write("o.txt", "A\nB\n");
  result = run({"o.txt", "t.txt"}, joined);
  EXPECT_EQ(result.out, banner("o.txt", "t.txt") + done_message +
                            "o.txt:2: warning: the translation ran out after 1 pair; 1 text of the "
                            "original from this line on is not in fixed.txt\n");
  // Two pipes: the bytes as they are.
  result = run({"missing.txt", "t.txt"});
  EXPECT_EQ(result.out, "Error opening input files.");
}

}  // namespace
