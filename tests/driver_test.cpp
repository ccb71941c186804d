// End to end: the built program's console output, fixed.txt and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using namespace std::string_literals;

// Starts the built program on small input files and compares what it prints, its exit status and
// the fixed.txt it leaves. A case lays out its folder with write(), calls run() with the arguments
// and passes the result to expect_run() with the expected output, status and file text. The
// statuses expected are 0 for a completed run, 1 for a failure with a file or the console and 2
// for too few arguments. Where a run must stop before it touches fixed.txt, the case puts this
// text there first and expects it back unchanged.
const std::string precious = "an earlier fixed.txt\n";

// Comments and empty lines drop out of each file separately, so the second text of one meets the
// second text of the other. The "!!! end" line is still written with its partner "Ende" and then
// stops the run, which keeps "unused" and "unbenutzt" out. CRLF comes out as LF.
TEST_F(LinemendRun, CompletedRunPrintsFourMessagesAndWritesThePairs) {
  write("original.txt",
        "// Menu texts\r\nNew game\r\n\r\nLoad game\r\n// end of menu\r\n!!! end\r\nunused\r\n");
  write("translation.txt", "// Menütexte\r\nNeues Spiel\r\n\r\nSpiel laden\r\nEnde\r\nunbenutzt\r\n");
  expect_run(run({"original.txt", "translation.txt"}),
             banner("original.txt", "translation.txt") + console(done_message), 0,
             fixed_header + "New game\nNeues Spiel\nLoad game\nSpiel laden\n!!! end\nEnde\n");
}

TEST_F(LinemendRun, TooFewArgumentsPrintTheUsageLineOnly) {
  write("original.txt", "A\n");
  write("fixed.txt", precious);
  // The first element spells out its type because the loop deduces the list's type from it; a bare
  // {"original.txt"} gives nothing to deduce from. That file exists, so the second run fails for
  // the number of arguments alone.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"original.txt"}}) {
    expect_run(run(arguments), console(usage_message), 2, precious);
  }
}

// Neither extra argument would pass unnoticed if it were looked at: missing.txt does not exist and
// "--help" has the form of an option.
TEST_F(LinemendRun, ArgumentsAfterTheSecondAreIgnored) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  expect_run(run({"o.txt", "t.txt", "missing.txt", "--help"}),
             banner("o.txt", "t.txt") + console(done_message), 0, fixed_header + "A\na\n");
}

// A folder counts as an input that cannot be opened, on either side. The message is expected
// without a banner before it, so the inputs have to be opened before the banner is printed.
TEST_F(LinemendRun, InputsThatCannotBeOpenedLeaveFixedTxtAlone) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  std::filesystem::create_directory(path("folder"));
  const std::vector<std::vector<std::string>> cases = {
      {"missing.txt", "t.txt"}, {"o.txt", "missing.txt"}, {"missing.txt", "gone.txt"},
      {"folder", "t.txt"},      {"o.txt", "folder"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    expect_run(run(arguments), "Error opening input files.", 1, precious);
  }
}

// The links and the path through sub all lead to the same file under other names, so comparing the
// arguments as text would miss them. The refusal has to come before fixed.txt is opened for
// writing, or the input would be emptied. Unlike a failed open, it follows the banner.
TEST_F(LinemendRun, FixedTxtAsAnInputIsRefusedAndLeftAlone) {
  write("fixed.txt", "A\nB\n");
  write("t.txt", "a\nb\n");
  std::filesystem::create_hard_link(path("fixed.txt"), path("hard.txt"));
  // The target is relative and is looked up from the link's own folder, so it means the fixed.txt
  // beside it.
  std::filesystem::create_symlink("fixed.txt", path("soft.txt"));
  // The path "sub/../fixed.txt" resolves only while sub exists.
  std::filesystem::create_directory(path("sub"));
  const std::vector<std::vector<std::string>> cases = {
      {"fixed.txt", "t.txt"}, {"t.txt", "fixed.txt"}, {"fixed.txt", "fixed.txt"},
      {"hard.txt", "t.txt"},  {"t.txt", "soft.txt"},  {"sub/../fixed.txt", "t.txt"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    expect_run(
        run(arguments),
        banner(arguments[0], arguments[1]) + console("\nError: fixed.txt is one of the input files.\n"), 1,
        "A\nB\n");
  }
}

TEST_F(LinemendRun, FixedTxtThatCannotBeCreatedIsReported) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  // A folder under that name stops the creation even for root, whom permission bits would not hold
  // back. There is no file text to compare afterwards, so the results are checked one by one, and
  // the folder must still be there.
  std::filesystem::create_directory(path("fixed.txt"));
  RunResult result = run({"o.txt", "t.txt"});
  EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console("\nError creating fixed.txt.\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(std::filesystem::is_directory(path("fixed.txt")));
}

TEST_F(LinemendRun, AFullDiskIsReported) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  // /dev/full opens like an ordinary file and fails each write for lack of space, so the run gets
  // past creating fixed.txt and fails only in writing it. Reading the device gives zero bytes
  // without end, which is why fixed.txt is not read back here.
  std::filesystem::create_symlink("/dev/full", path("fixed.txt"));
  RunResult result = run({"o.txt", "t.txt"});
  EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console("\nError writing fixed.txt.\n"));
  EXPECT_EQ(result.status, 1);
}

TEST_F(LinemendRun, AReadErrorIsReported) {
  write("o.txt", "A\nB\n");
  RunResult result = run({"o.txt", "/proc/self/mem"});  // reading it at offset 0 fails
  EXPECT_EQ(result.out, banner("o.txt", "/proc/self/mem") + console("\nError reading input files.\n"));
  EXPECT_EQ(result.status, 1);
  // The header is there but not "A", which never got a partner. The failed read must not pass for
  // a translation that is merely short, which would end with status 0.
  EXPECT_EQ(fixed(), fixed_header);
}

// The percent signs would come out changed if a path were used as a format string, and the ".."
// must be shown as typed, not resolved.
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
    expect_run(run(arguments), banner(arguments[0], arguments[1]) + console(done_message), 0,
               fixed_header + "A\na\n");
  }
}

// Each argument needs a reading position of its own. With one position shared between them, A
// would be paired with B instead of with itself.
TEST_F(LinemendRun, TheSamePathTwiceDoublesEachLine) {
  write("same.txt", "A\n// c\nB\n");
  RunResult result = run({"same.txt", "same.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fixed(), fixed_header + "A\nA\nB\nB\n");
}

// B and C have no partner and are not written; a pair goes out whole or not at all.
TEST_F(LinemendRun, AShortTranslationEndsTheRunNormally) {
  write("o.txt", "A\nB\nC\n");
  write("t.txt", "a\n");
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), 0,
             fixed_header + "A\na\n");
}

// The earlier text must be gone: a run that finds nothing to pair still replaces fixed.txt.
TEST_F(LinemendRun, EmptyOriginalWritesTheHeaderAlone) {
  write("o.txt", "// only a comment\r\n\r\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), 0, fixed_header);
}

// What a Windows editor writes for "Unicode": a byte-order mark, then each
// character in two bytes.
std::string utf16_text(const std::string& ascii, bool big_endian) {
  std::string text = big_endian ? "\xfe\xff" : "\xff\xfe";
  // Braces make a string of exactly these two characters, the zero byte included; parentheses
  // would take the first as a count. 'N' becomes 4E 00 in little-endian order and 00 4E in
  // big-endian. This holds for ASCII only.
  for (char c : ascii) text += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return text;
}

std::string utf16_error(const std::string& path) {
  return console("\nError: '" + path + "' is UTF-16 text. Save it as UTF-8 or ANSI and run again.\n");
}

TEST_F(LinemendRun, Utf16InputsAreRefusedAndFixedTxtLeftAlone) {
  const std::string text = "New game\r\nContinue\r\n";
  for (bool big_endian : {false, true}) {
    write("o16.txt", utf16_text(text, big_endian));
    write("t16.txt", utf16_text(text, big_endian));
    write("o.txt", text);
    write("t.txt", text);
    write("fixed.txt", precious);
    // The third name is the file the error must mention. When both inputs are UTF-16, that is the
    // original alone.
    const std::vector<std::vector<std::string>> cases = {
        {"o16.txt", "t.txt", "o16.txt"}, {"o.txt", "t16.txt", "t16.txt"}, {"o16.txt", "t16.txt", "o16.txt"}};
    for (const std::vector<std::string>& c : cases) {
      SCOPED_TRACE(c[0] + " " + c[1] + (big_endian ? " big-endian" : " little-endian"));
      expect_run(run({c[0], c[1]}), banner(c[0], c[1]) + utf16_error(c[2]), 1, precious);
    }
  }
}

// The same through pipes, the mark's bytes arriving in separate writes: the
// reader gathers them itself, with no second open and no seek.
TEST_F(LinemendRun, Utf16ThroughPipesIsRefused) {
  SKIP_UNLESS_NATIVE();
  const std::string text = "New game\r\nContinue\r\n";
  for (bool big_endian : {false, true}) {
    const std::string utf16 = utf16_text(text, big_endian);
    const struct {
      bool original_utf16, translation_utf16;
      const char* named;
    } cases[] = {
        {true, false, "original.fifo"}, {false, true, "translation.fifo"}, {true, true, "original.fifo"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.named) + (big_endian ? " big-endian" : " little-endian"));
      write("fixed.txt", precious);
      // Both names must be free before the writers below are set up again. Removing a name that
      // does not exist is no error, so the first round passes too.
      std::filesystem::remove(path("original.fifo"));
      std::filesystem::remove(path("translation.fifo"));
      auto chunks = [&](bool as_utf16) {
        // The first chunk is half a mark, FF or FE alone, so the reader cannot decide until the
        // second chunk arrives. Plain text goes in one piece.
        return as_utf16 ? std::vector<FifoWriter::Chunk>{{utf16.substr(0, 1)}, {utf16.substr(1)}}
                        : std::vector<FifoWriter::Chunk>{{text}};
      };
      FifoWriter original(path("original.fifo"), chunks(c.original_utf16), 20);
      FifoWriter translation(path("translation.fifo"), chunks(c.translation_utf16), 20);
      expect_run(run({"original.fifo", "translation.fifo"}),
                 banner("original.fifo", "translation.fifo") + utf16_error(c.named), 1, precious);
    }
  }
}

// The original ends after FF, and the translation goes on with 41 in a later chunk. In both, the
// byte held back while a mark was still possible has to come out as text.
TEST_F(LinemendRun, BytesLikeTheStartOfAMarkThroughPipesAreOrdinaryText) {
  SKIP_UNLESS_NATIVE();
  FifoWriter original(path("original.fifo"), {{"\xff"}});
  FifoWriter translation(path("translation.fifo"), {{"\xff"}, {"\x41\r\n"}}, 20);
  expect_run(run({"original.fifo", "translation.fifo"}),
             banner("original.fifo", "translation.fifo") + console(done_message), 0,
             fixed_header + "\xff\n\xff\x41\n");
}

// The original is a single byte long, so there is no second byte to look at. The translation's
// line FE is left over, as the original has ended.
TEST_F(LinemendRun, BytesLikeTheStartOfAMarkAreOrdinaryText) {
  write("o.txt", "\xff");
  write("t.txt", "\xff\x41\r\n\xfe\n");
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), 0,
             fixed_header + "\xff\n\xff\x41\n");
}

// What Windows Notepad wrote by default for years: UTF-8 with a mark, which
// hid the first line's comment and put every pair one line out of step.
TEST_F(LinemendRun, AUtf8MarkIsNoPartOfTheFirstLine) {
  const std::string original = "// Menu texts\r\nNew game\r\nLoad game\r\n";
  const std::string translation = "// Men\xc3\xbctexte\r\nNeues Spiel\r\nSpiel laden\r\n";
  const std::string pairs = fixed_header + "New game\nNeues Spiel\nLoad game\nSpiel laden\n";
  const std::string mark = "\xef\xbb\xbf";
  // With both files marked, a mark left in place would not shift the pairs but add one, made of
  // the two comments, so this case needs its own round.
  for (int marked = 1; marked <= 3; ++marked) {  // the translation, the original, both
    SCOPED_TRACE(marked);
    write("o.txt", (marked & 2 ? mark : "") + original);
    write("t.txt", (marked & 1 ? mark : "") + translation);
    expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), 0, pairs);
  }
}

// Losing the messages costs the exit status, not the work: fixed.txt still holds its pair.
TEST_F(LinemendRun, AConsoleThatCannotBeWrittenFailsTheRun) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  RunOptions options;
  options.stdout_path = "/dev/full";
  RunResult result = run({"o.txt", "t.txt"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(fixed(), fixed_header + "A\na\n");
}

TEST_F(LinemendRun, WindowsPathsWithBackslashesOpen) {
  SKIP_UNLESS_WINDOWS();
  std::filesystem::create_directory(path("my folder"));
  write("my folder/o.txt", "A\r\n");
  write("t.txt", "a\r\n");
  expect_run(run({"my folder\\o.txt", ".\\t.txt"}),
             banner("my folder\\o.txt", ".\\t.txt") + console(done_message), 0, fixed_header + "A\na\n");
}

// linemend.exe's manifest declares it long-path aware: a name of more than
// 260 characters opens where the system allows it.
TEST_F(LinemendRun, WindowsPathsLongerThan260CharactersOpen) {
  SKIP_UNLESS_WINDOWS();
  std::string folder;
  // Six folder names of 50 letters and a backslash make 306 characters, and "original.txt" brings
  // the path to 318. The length has to come from several folders, since a single name may not be
  // that long.
  for (char c = 'a'; c < 'g'; ++c) folder += std::string(50, c) + "\\";
  std::string name = folder + "original.txt";
  ASSERT_GT(name.size(), 260u);
  // The test's own file calls take the path with forward slashes, while the program is given the
  // one with backslashes.
  std::string unix_folder = folder;
  std::replace(unix_folder.begin(), unix_folder.end(), '\\', '/');
  std::filesystem::create_directories(path(unix_folder));
  write(unix_folder + "original.txt", "A\r\n");
  write("t.txt", "a\r\n");
  expect_run(run({name, "t.txt"}), banner(name, "t.txt") + console(done_message), 0, fixed_header + "A\na\n");
}

// NUL is a character device that holds no data.
TEST_F(LinemendRun, WindowsNulDeviceIsAnEmptyInput) {
  SKIP_UNLESS_WINDOWS();
  write("t.txt", "a\r\n");
  // As the original, NUL has nothing to pair; as the translation, it leaves "a" without a partner.
  // Both count as a completed run.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"NUL", "t.txt"}, {"t.txt", "NUL"}}) {
    expect_run(run(arguments), banner(arguments[0], arguments[1]) + console(done_message), 0, fixed_header);
  }
}

}  // namespace
