// The reader: text-mode decoding, the skip rule, long lines, Ctrl-Z, errors.
#include "read/line_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using namespace linemend;
using namespace std::string_literals;

// Read sizes from one byte up, so that every CR LF pair and every line end
// falls on a block boundary in some run, and on each side of every 16-byte
// lane and 64-byte mask word of the scan.
const std::size_t block_sizes[] = {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, default_block_size};

// The kept lines of `path`, taken one at a time, or `batch` at a time.
std::vector<std::string> kept_lines(const std::string& path, std::size_t block_size, std::size_t batch = 1) {
  LineSource source;
  EXPECT_TRUE(open(source, path, block_size));
  std::vector<std::string> lines;
  if (batch == 1) {
    while (std::optional<KeptLine> line = read_kept_line(source)) lines.emplace_back(line->text);
  } else {
    std::vector<KeptLine> taken(batch);
    while (std::size_t count = read_kept_lines(source, taken.data(), batch))
      for (std::size_t i = 0; i < count; ++i) lines.emplace_back(taken[i].text);
  }
  EXPECT_TRUE(at_end(source));
  EXPECT_FALSE(read_failed(source));
  EXPECT_EQ(close(source), no_error);
  return lines;
}

// The same, with `input` arriving through a pipe, which is read, not mapped.
std::vector<std::string> kept_lines_through_pipe(const std::string& input, std::size_t block_size) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  std::thread writer([&] {
    EXPECT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(ends[1]);
  });
  std::vector<std::string> lines = kept_lines("/dev/fd/" + std::to_string(ends[0]), block_size);
  writer.join();
  close(ends[0]);
  return lines;
}

// The text of the next kept line, or none.
std::optional<std::string> next_text(LineSource& source) {
  std::optional<KeptLine> line = read_kept_line(source);
  if (!line) return std::nullopt;
  return std::string(line->text);
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<std::string> kept;
};

const std::string long_text(3000, 'x');

// A text of `size` bytes.
std::string text_of(std::size_t size) { return std::string(size, 'm'); }

// Bytes that put a line end on the last byte of the first block of
// `block_size` and on the first byte of the next one, which a read lands at
// the very start of the buffer (caught in the sanitized run if a look for a
// CR before an LF reached outside it).
std::string line_ends_at_block_edges(std::size_t block_size) {
  return text_of(block_size - 1) + "\n\nK\n" + text_of(block_size - 2) + "\r\nL";
}

const ReaderCase reader_cases[] = {
    {"crlf read as lf", "A\r\nB\r\n", {"A", "B"}},
    // The LF lands on the buffer's very first byte: no look for a CR before
    // it may reach outside the buffer (caught in the sanitized run).
    {"an lf as the very first byte", "\nA\r\n\nB", {"A", "B"}},
    {"a crlf as the very first bytes", "\r\nA\n", {"A"}},
    {"lf alone", "A\nB\n", {"A", "B"}},
    {"lone cr stays inside a line", "A\rB\n", {"A\rB"}},
    {"only the cr before the lf goes", "A\r\r\nB\r\r\r\n", {"A\r", "B\r\r"}},
    {"cr as the last byte stays", "A\nB\r", {"A", "B\r"}},
    {"last line without lf", "A\nlast", {"A", "last"}},
    {"empty file", "", {}},
    {"comments and empty lines only", "// c\n\n/x\r\n\r\n//\n", {}},
    {"spaces are kept, a tab is not", "  \n\t\n \t\n", {"  ", " \t"}},
    {"space before slashes is kept", " //x\n\t//x\n/x\n//x\n", {" //x"}},
    {"skip rule at its boundaries",
     "\x00z\n\x01z\n\x09z\n\x0bz\n\x0cz\n\x0dz\n\x0ez\n.z\n/z\n0z\n!z\n#z\n"s,
     {"\x0ez", ".z", "0z", "!z", "#z"}},
    {"bytes above 0x7f are kept", "\xff\n\x80x\n\xfe\xff\n", {"\xff", "\x80x", "\xfe\xff"}},
    {"a leading utf-8 mark before a comment", "\xef\xbb\xbf// note\r\nA\r\n", {"A"}},
    {"a leading utf-8 mark before an empty line", "\xef\xbb\xbf\r\nA\n", {"A"}},
    {"a leading utf-8 mark before a kept line", "\xef\xbb\xbf!!! end\nA\n", {"!!! end", "A"}},
    {"a leading utf-8 mark alone", "\xef\xbb\xbf", {}},
    {"a leading utf-8 mark before ctrl-z",
     "\xef\xbb\xbf\x1a"
     "A\n",
     {}},
    {"a utf-8 mark on a later line stays", "A\n\xef\xbb\xbf// x\n", {"A", "\xef\xbb\xbf// x"}},
    {"a doubled utf-8 mark keeps the second", "\xef\xbb\xbf\xef\xbb\xbf// x\n", {"\xef\xbb\xbf// x"}},
    {"a partial utf-8 mark stays", "\xef\xbb// x\n\xef\xbb\n", {"\xef\xbb// x", "\xef\xbb"}},
    {"a partial utf-8 mark cut by ctrl-z", "\xef\x1a\xbb\xbf// x\n", {"\xef"}},
    {"nul bytes are ordinary", "A\0B\nC\0\n"s, {"A\0B"s, "C\0"s}},
    {"ctrl-z ends the data mid-line",
     "A\nB\x1a"
     "C\nD\n",
     {"A", "B"}},
    {"ctrl-z at the start ends everything",
     "\x1a"
     "A\n",
     {}},
    {"cr before ctrl-z stays", "A\r\x1a\n", {"A\r"}},
    {"ctrl-z in a skipped line ends the data", "//\x1a\nA\n", {}},
    {"a line of 898 bytes is one line", std::string(898, 'q') + "\n/x\n", {std::string(898, 'q')}},
    // Read a byte at a time, it grows the buffer, and the scan of each read
    // runs into the slack after the grown buffer's end (caught in the
    // sanitized run if the buffer grew without it).
    {"a long kept line is whole", long_text + "\r\n" + "/" + long_text + "\nK\n", {long_text, "K"}},
    {"a long last line without lf", "/\n" + long_text, {long_text}},
    {"lines around the writer's move size",
     text_of(62) + "\n" + text_of(63) + "\r\n" + text_of(64) + "\n" + text_of(65) + "\r\n" + text_of(127) +
         "\n",
     {text_of(62), text_of(63), text_of(64), text_of(65), text_of(127)}},
    {"line ends on the edges of a 64-byte block",
     line_ends_at_block_edges(64),
     {text_of(63), "K", text_of(62), "L"}},
    {"line ends on the edges of a default block",
     line_ends_at_block_edges(default_block_size),
     {text_of(default_block_size - 1), "K", text_of(default_block_size - 2), "L"}},
    {"crlf split by a default block",
     text_of(default_block_size - 1) + "\r\n/\r\n",
     {text_of(default_block_size - 1)}},
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, GivesTheKeptLinesAtEveryBlockSize) {
  TempDir dir;
  std::string path = dir.path("input.txt");
  write_test_file(path, GetParam().input);
  for (std::size_t block_size : block_sizes) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    EXPECT_EQ(kept_lines(path, block_size), GetParam().kept) << "from a file";
    EXPECT_EQ(kept_lines_through_pipe(GetParam().input, block_size), GetParam().kept) << "from a pipe";
    for (std::size_t batch : {2, 3, 256})
      EXPECT_EQ(kept_lines(path, block_size, batch), GetParam().kept) << "in batches of " << batch;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReaderTable, testing::ValuesIn(reader_cases),
                         [](const auto& info) { return test_name(info.param.name); });

// Line numbers count LFs, a CR LF as one: not a lone CR, not a leading
// UTF-8 mark, nothing after a Ctrl-Z.
TEST(LineSourceTest, KeptLinesCarryTheirLineNumbers) {
  const struct {
    const char* name;
    std::string input;
    std::vector<std::pair<std::string, std::uint64_t>> kept;
  } cases[] = {
      {"lf and crlf", "A\n\r\nB\r\n// c\nC", {{"A", 1}, {"B", 3}, {"C", 5}}},
      {"a lone cr ends no line", "A\rB\nC\n", {{"A\rB", 1}, {"C", 2}}},
      {"a leading utf-8 mark is no line", "\xef\xbb\xbf\nA\n", {{"A", 2}}},
      {"skipped lines count", "\t x\n/y\n\0z\n\nK\n"s, {{"K", 5}}},
      {"ctrl-z ends the count", "A\nB\x1a\nC\n", {{"A", 1}, {"B", 2}}},
      {"long lines across reads", "/" + long_text + "\n" + long_text + "\r\nZ", {{long_text, 2}, {"Z", 3}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_test_file(dir.path("input.txt"), c.input);
    for (std::size_t block_size : block_sizes) {
      SCOPED_TRACE("block size " + std::to_string(block_size));
      LineSource source;
      ASSERT_TRUE(open(source, dir.path("input.txt"), block_size));
      std::vector<std::pair<std::string, std::uint64_t>> kept;
      while (std::optional<KeptLine> line = read_kept_line(source))
        kept.emplace_back(line->text, line->number);
      EXPECT_EQ(kept, c.kept);
      close(source);
    }
  }
}

// Lines that are passed over but look like texts are remembered, with their
// numbers, for the report to point at.
// The last passed-over text before each kept line is remembered, however
// many come between two kept lines.
TEST(LineSourceTest, PassedOverTextsAreRemembered) {
  TempDir dir;
  write_test_file(dir.path("input.txt"),
                  "A\n\tindented\nB\n// comment\n/tmp is full\n/* c */\nC\n\tfirst\n/\n\t\nD\n");
  for (std::size_t block_size : {std::size_t{1}, std::size_t{2}, std::size_t{5}, default_block_size}) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    LineSource source;
    ASSERT_TRUE(open(source, dir.path("input.txt"), block_size));
    for (const char* text : {"A", "B", "C", "D"}) EXPECT_EQ(next_text(source), text);
    std::optional<PassedOverText> tab = passed_over_between(source, 1, 3);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->number, 2u);
    EXPECT_EQ(tab->first, '\t');
    std::optional<PassedOverText> slash = passed_over_between(source, 3, 7);
    ASSERT_TRUE(slash) << "/tmp is full";
    EXPECT_EQ(slash->number, 5u) << "/* ... */ is no text";
    EXPECT_EQ(passed_over_between(source, 3, 5), std::nullopt) << "a comment is no text";
    std::optional<PassedOverText> last = passed_over_between(source, 1, 11);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->number, 9u);  // "/" alone; a tab alone is no text
    EXPECT_EQ(last->first, '/');
    EXPECT_EQ(passed_over_between(source, 7, 9), std::nullopt) << "only the last before D is kept";
    close(source);
  }
}

// A file with a passed-over text before every kept line keeps one for each
// of the last passed_over_kept kept lines, also across lines handed back.
TEST(LineSourceTest, APassedOverTextBeforeEveryLineIsKeptForEach) {
  TempDir dir;
  std::string input;
  for (int k = 0; k < 3000; ++k) input += "\tnote " + std::to_string(k) + "\ntext " + std::to_string(k) + "\n";
  write_test_file(dir.path("input.txt"), input);
  LineSource source;
  ASSERT_TRUE(open(source, dir.path("input.txt")));
  KeptLine lines[256];
  std::size_t read = 0;
  while (std::size_t count = read_kept_lines(source, lines, 256)) {
    read += count;
    // Half of each batch handed back and read again.
    if (count > 1 && read % 2 == 0) {
      unread_lines_from(source, lines[count / 2]);
      read -= count - count / 2;
    }
  }
  ASSERT_EQ(read, 3000u);
  // Text k is on line 2k + 2, its note on line 2k + 1.
  for (std::uint64_t k = 3000 - passed_over_kept; k < 3000; ++k) {
    std::optional<PassedOverText> note = passed_over_between(source, 2 * k, 2 * k + 2);
    ASSERT_TRUE(note) << "text " << k;
    EXPECT_EQ(note->number, 2 * k + 1);
  }
  close(source);
}

TEST(LineSourceTest, EndOfFileIsSetByTheReadAfterTheLastLine) {
  TempDir dir;
  write_test_file(dir.path("lf"), "A\r\nB\r\n");
  write_test_file(dir.path("nolf"), "A\nB");
  for (std::size_t block_size : block_sizes) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    LineSource ended;
    ASSERT_TRUE(open(ended, dir.path("lf"), block_size));
    EXPECT_EQ(next_text(ended), "A");
    EXPECT_EQ(next_text(ended), "B");
    EXPECT_FALSE(at_end(ended));
    EXPECT_EQ(next_text(ended), std::nullopt);
    EXPECT_TRUE(at_end(ended));
    EXPECT_EQ(next_text(ended), std::nullopt);
    close(ended);

    LineSource unended;
    ASSERT_TRUE(open(unended, dir.path("nolf"), block_size));
    EXPECT_EQ(next_text(unended), "A");
    EXPECT_EQ(next_text(unended), "B");
    EXPECT_TRUE(at_end(unended));
    close(unended);
  }
}

// The digest of the kept lines tells two reads of one file apart from reads
// of files whose kept lines are elsewhere or of other lengths, at any block
// size and however the lines are taken; a line handed back and taken again
// counts once.
TEST(LineSourceTest, TheDigestOfTheKeptLinesTellsAChangedFile) {
  TempDir dir;
  const std::string text = "// head\r\nOpen File\r\n\r\nSave the document before closing?\r\nQuit\r\n";
  auto digest_of = [&](const std::string& bytes, std::size_t block_size, bool hand_back) {
    write_test_file(dir.path("input.txt"), bytes);
    LineSource source;
    EXPECT_TRUE(open(source, dir.path("input.txt"), block_size));
    keep_digest(source);
    KeptLine lines[2];
    if (hand_back && read_kept_lines(source, lines, 2) == 2) unread_lines_from(source, lines[0]);
    while (read_kept_lines(source, lines, 1) > 0) {
    }
    TextDigest digest = source.digest;
    close(source);
    return digest;
  };
  const TextDigest whole = digest_of(text, 4096, false);
  EXPECT_EQ(whole.lines, 3u);
  for (std::size_t block_size : block_sizes) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    EXPECT_EQ(digest_of(text, block_size, false), whole);
    EXPECT_EQ(digest_of(text, block_size, true), whole);
    // Comments and empty lines changed: the same kept lines, at the same lines.
    EXPECT_EQ(digest_of("// other\nOpen File\n\nSave the document before closing?\nQuit", block_size, false), whole);
  }
  // A text changed in place leaves every pair where it was.
  EXPECT_EQ(digest_of("// head\r\nOpen file\r\n\r\nSave the document before closing?\r\nQuit\r\n", 4096, false),
            whole);
  const std::string changed[] = {
      "// head\r\nOpen Files\r\n\r\nSave the document before closing?\r\nQuit\r\n",  // a byte more
      "// head\r\nOpen File\r\nSave the document before closing?\r\nQuit\r\n",      // a line's number
      "// head\r\nOpen File\r\n\r\nSave the document before closing?\r\n",            // a line fewer
      "// head\r\nOpen File\r\n\r\nSave the document before closing?\r\nQuit\r\nQuit\r\n",
  };
  for (const std::string& bytes : changed) EXPECT_NE(digest_of(bytes, 4096, false), whole) << bytes;
}

// The first bytes are looked at raw, gathered across reads of any size.
TEST(LineSourceTest, ByteOrderMarksAreSeenAtTheStartOnly) {
  const struct {
    std::string input;
    ByteOrderMark mark;
  } cases[] = {
      {"\xff\xfeN\0e\0\r\0\n\0"s, ByteOrderMark::utf16},
      {"\xfe\xff\0N\0e"s, ByteOrderMark::utf16},
      {"\xff\xfe", ByteOrderMark::utf16},
      {"\xff\xfe\0\0N\0\0\0"s, ByteOrderMark::utf32},
      {"\0\0\xfe\xff\0\0\0N"s, ByteOrderMark::utf32},
      {"\xff\xfe\0"s, ByteOrderMark::utf16},
      {"\0\0\xfe"s, ByteOrderMark::none},
      {"\xef\xbb\xbf// x\n", ByteOrderMark::utf8},
      {"\xff", ByteOrderMark::none},
      {"\xff\x41\n", ByteOrderMark::none},
      {"\xef\xbb\xbf\xff\xfe", ByteOrderMark::utf8},
      {"", ByteOrderMark::none},
      {"A\n\xff\xfe", ByteOrderMark::none},
      {"\x1a\xff\xfe", ByteOrderMark::none},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    write_test_file(dir.path("input.txt"), c.input);
    for (std::size_t block_size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, default_block_size}) {
      LineSource source;
      ASSERT_TRUE(open(source, dir.path("input.txt"), block_size));
      EXPECT_EQ(starting_mark(source), c.mark);
      EXPECT_EQ(starting_mark(source), c.mark) << "asked again";
      close(source);
    }
  }
}

// Only files are looked at for UTF-16 without a mark: a pipe might never
// deliver the bytes.
TEST(LineSourceTest, UnmarkedUtf16IsToldInFilesOnly) {
  TempDir dir;
  std::string utf16;
  for (char c : std::string("New game\r\nContinue\r\n")) utf16 += std::string{c, '\0'};
  write_test_file(dir.path("utf16.txt"), utf16);
  write_test_file(dir.path("utf8.txt"), "New game\r\nContinue\r\n");
  for (std::size_t block_size : {std::size_t{1}, std::size_t{7}, default_block_size}) {
    LineSource source;
    ASSERT_TRUE(open(source, dir.path("utf16.txt"), block_size));
    EXPECT_TRUE(reads_as_unmarked_utf16(source));
    EXPECT_EQ(starting_mark(source), ByteOrderMark::none);
    close(source);
    ASSERT_TRUE(open(source, dir.path("utf8.txt"), block_size));
    EXPECT_FALSE(reads_as_unmarked_utf16(source));
    close(source);
  }
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], utf16.data(), utf16.size()), static_cast<ssize_t>(utf16.size()));
  close(ends[1]);
  LineSource piped;
  ASSERT_TRUE(open(piped, "/dev/fd/" + std::to_string(ends[0])));
  EXPECT_FALSE(reads_as_unmarked_utf16(piped));
  close(piped);
  close(ends[0]);
}

// Asking first must not lose or change a line: the reader goes on from the
// bytes the check read.
TEST(LineSourceTest, CheckingForUtf16KeepsTheLines) {
  TempDir dir;
  write_test_file(dir.path("input.txt"), "\xef\xbb\xbf// c\nA\n\xff\xfe\n");
  for (std::size_t block_size : {std::size_t{1}, std::size_t{4}, default_block_size}) {
    LineSource source;
    ASSERT_TRUE(open(source, dir.path("input.txt"), block_size));
    EXPECT_EQ(starting_mark(source), ByteOrderMark::utf8);
    EXPECT_EQ(next_text(source), "A");
    EXPECT_EQ(next_text(source), "\xff\xfe");
    EXPECT_EQ(next_text(source), std::nullopt);
    close(source);
  }
}

// Lines handed back come again, whether they were whole in the last read or
// began before it, and the lines before them do not.
// Lines ended by CR alone are told from the whole data, at every block size
// and through a pipe: the CR and the byte after it may fall in two reads.
TEST(LineSourceTest, LinesEndedByCrAloneAreToldFromTheWholeData) {
  const struct {
    std::string bytes;
    bool cr_alone;
  } cases[] = {
      {"New game\rContinue\rLoad game\r", true},
      {"a\rb", true},
      {"a\r\rb", true},
      {"New game\r", false},
      {"New game\r\x1a" "Continue", false},
      {"New game\rContinue\r\n", false},
      {"a\rb\nc", false},
      {"\n\ra", false},
      {std::string(300, 'x') + "\ry", true},
      {std::string(300, 'x') + "\ry\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    for (std::size_t block_size : block_sizes) {
      SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 20)) + " in blocks of " + std::to_string(block_size));
      TempDir dir;
      write_test_file(dir.path("in.txt"), c.bytes);
      LineSource source;
      ASSERT_TRUE(open(source, dir.path("in.txt"), block_size));
      while (read_kept_line(source)) {
      }
      EXPECT_EQ(has_cr_line_ends(source), c.cr_alone);
      close(source);
    }
  }
  // Before the data has ended nothing is said.
  TempDir dir;
  write_test_file(dir.path("in.txt"), "a\rb" + std::string(10000, 'c') + "\rd");
  LineSource source;
  ASSERT_TRUE(open(source, dir.path("in.txt"), 16));
  EXPECT_TRUE(starting_mark(source) == ByteOrderMark::none);
  EXPECT_FALSE(has_cr_line_ends(source));
  close(source);
}

TEST(LineSourceTest, LinesHandedBackComeAgain) {
  TempDir dir;
  const std::string input = "A\r\n// c\nB\n\nlonger line C\r\nD\nE";
  write_test_file(dir.path("input.txt"), input);
  using Line = std::pair<std::string, std::uint64_t>;
  const std::vector<Line> all = {{"A", 1}, {"B", 3}, {"longer line C", 5}, {"D", 6}, {"E", 7}};
  for (std::size_t block_size : {1, 2, 5, 16, 64, 4096}) {
    for (std::size_t from = 0; from < all.size(); ++from) {
      SCOPED_TRACE("block size " + std::to_string(block_size) + ", handed back from line " +
                   std::to_string(from));
      LineSource source;
      ASSERT_TRUE(open(source, dir.path("input.txt"), block_size));
      std::vector<Line> lines;
      KeptLine taken[8];
      std::size_t count = 0;
      while (lines.size() <= from && (count = read_kept_lines(source, taken, 8)) > 0)
        for (std::size_t i = 0; i < count; ++i) lines.emplace_back(taken[i].text, taken[i].number);
      ASSERT_GT(lines.size(), from);
      unread_lines_from(source, taken[count - (lines.size() - from)]);
      lines.resize(from);
      while (std::optional<KeptLine> line = read_kept_line(source))
        lines.emplace_back(line->text, line->number);
      EXPECT_EQ(lines, all);
      EXPECT_TRUE(at_end(source));
      close(source);
    }
  }
}

TEST(LineSourceTest, SkipRuleLooksAtTheFirstByteOnly) {
  EXPECT_TRUE(is_skipped_line("/"));
  EXPECT_TRUE(is_skipped_line("\n"));
  EXPECT_TRUE(is_skipped_line("\r\n"));
  EXPECT_TRUE(is_skipped_line("\0abc"s));
  EXPECT_FALSE(is_skipped_line("\x0e"));
  EXPECT_FALSE(is_skipped_line(" //"));
  EXPECT_FALSE(is_skipped_line("\x80"));
  EXPECT_FALSE(is_skipped_line("\xff"));
}

TEST(LineSourceTest, SkippedLinesOfAnyLengthAreNotHeld) {
  TempDir dir;
  std::string path = dir.path("input.txt");
  std::string comment_then_nuls(1 << 20, 'c');
  comment_then_nuls[0] = '/';
  comment_then_nuls.append("\n").append(1 << 20, '\0').append("\nK\n");
  write_test_file(path, comment_then_nuls);
  LineSource source;
  ASSERT_TRUE(open(source, path, 4096));
  std::size_t capacity = source.capacity;
  EXPECT_EQ(next_text(source), "K");
  EXPECT_EQ(source.capacity, capacity);
  close(source);
}

TEST(LineSourceTest, ReadErrorYieldsNoLineAndIsRemembered) {
  LineSource source;
  ASSERT_TRUE(open(source, "/proc/self/mem"));  // reading at offset 0 fails
  EXPECT_EQ(next_text(source), std::nullopt);
  EXPECT_TRUE(read_failed(source));
  EXPECT_FALSE(at_end(source));
  EXPECT_EQ(next_text(source), std::nullopt);
  close(source);
}

TEST(LineSourceTest, FoldersAndMissingFilesDoNotOpenAndSayWhy) {
  TempDir dir;
  LineSource source;
  EXPECT_FALSE(open(source, dir.root));
  EXPECT_EQ(error_text(source.error), "Is a directory");
  EXPECT_EQ(close(source), no_error);
  EXPECT_FALSE(open(source, dir.path("missing")));
  EXPECT_EQ(error_text(source.error), "No such file or directory");
  EXPECT_EQ(close(source), no_error);
}

// A terminal delivers one typed line per read. A Ctrl-Z drops the rest of its
// read and the line goes on in the next; a Ctrl-Z that begins a read ends it.
TEST(LineSourceTest, TerminalCtrlZEndsOnlyItsOwnRead) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios mode;
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  mode.c_lflag &= ~(ISIG | ECHO | IEXTEN);  // Ctrl-Z is data, not a signal
  mode.c_lflag |= ICANON;                   // one line per read
  mode.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
  // A console is not checked for byte-order marks: they are bytes like any.
  std::string typed = "\xef\xbb\xbf// x\n\xff\xfe\nabc\x1axyz\ndef\n// note\nghi\x1a\n\x1a\nnever\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

  LineSource source;
  ASSERT_TRUE(open(source, ptsname(master)));
  EXPECT_TRUE(source.character_device);
  EXPECT_EQ(source.block_size, console_block_size);
  EXPECT_EQ(starting_mark(source), ByteOrderMark::none);
  EXPECT_EQ(next_text(source), "\xef\xbb\xbf// x");
  EXPECT_EQ(next_text(source), "\xff\xfe");
  EXPECT_EQ(next_text(source), "abcdef");
  EXPECT_EQ(next_text(source), "ghi");
  EXPECT_TRUE(at_end(source));
  EXPECT_EQ(next_text(source), std::nullopt);
  close(source);
  close(slave);
  close(master);
}

}  // namespace
