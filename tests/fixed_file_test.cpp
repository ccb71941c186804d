// The pairing loop and the fixed file it writes.
#include "fixed_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "line_source.h"
#include "test_support.h"

namespace {

using namespace linemend;
using namespace std::string_literals;

// Each test works in a folder of its own, where fixed.txt is created.
class FixedFileTest : public testing::Test {
 protected:
  // create_fixed_file() takes no path, so the current folder decides where fixed.txt goes. That
  // folder belongs to the whole process, so these tests must not run in parallel threads.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.root);
  }
  // Runs before the fixture's members are destroyed, so the process has left the folder by the
  // time dir_ goes.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Pairs the two inputs into fixed.txt and yields what follows its header.
  std::string pair(const std::string& original, const std::string& translation,
                   std::size_t block_size = default_block_size) {
    write_test_file("original.txt", original);
    write_test_file("translation.txt", translation);
    LineSource original_source, translation_source;
    FixedFileWriter writer;
    // EXPECT is used because a failing ASSERT returns without a value, which a function that
    // yields a string cannot do.
    EXPECT_TRUE(open(original_source, "original.txt", block_size));
    EXPECT_TRUE(open(translation_source, "translation.txt", block_size));
    EXPECT_TRUE(create_fixed_file(writer));
    // Neither creating the file nor pairing writes the header, so it has to be written between the
    // two.
    write_header(writer);
    pair_lines(original_source, translation_source, writer);
    // The writer buffers its output, so the file is complete only after this call, and a failed
    // write is reported here. Reading it back must wait until then.
    EXPECT_TRUE(close(writer));
    close(original_source);
    close(translation_source);
    std::string fixed = read_test_file("fixed.txt");
    EXPECT_EQ(fixed.substr(0, fixed_file_header.size()), fixed_file_header);
    // If the file is shorter than the header, substr throws std::out_of_range, so a cut-off file
    // fails the test and does not pass for one without pairs.
    return fixed.substr(fixed_file_header.size());
  }

  TempDir dir_;
  std::filesystem::path previous_;
};

// The texts are std::string so that a row can hold NUL bytes, given with the s suffix; a plain
// literal would end at the first one.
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
  // line_of(5, 'A') gives "Abcde", and the letters start again at 'a' every 26 bytes. A byte
  // dropped, moved or taken from a neighbouring line then shows up in the comparison.
  for (std::size_t i = 1; i < size; ++i) line[i] = static_cast<char>('a' + i % 26);
  return line;
}

// A literal is split where a hex escape meets a letter that is itself a hex digit: "\xbf" directly
// before "a" would be read as one longer escape. In the row on comments, the translation's lone
// "/" is passed over as well, so B gets "b" as its partner.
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

// GoogleTest finds this by the argument's type, so it must stay in the namespace of PairCase.
// Without it, a failure would print the row as raw bytes.
void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

// FixedFileTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class PairTable : public FixedFileTest, public testing::WithParamInterface<PairCase> {};

TEST_P(PairTable, WritesThePairs) {
  // The block size must never show in the result. Blocks of one byte cut through every CRLF, "//",
  // "!!!" and UTF-8 mark, while blocks of 64 bytes spread the long line over 3125 reads or more.
  for (std::size_t block_size : {std::size_t{1}, std::size_t{3}, std::size_t{64}, default_block_size}) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    EXPECT_EQ(pair(GetParam().original, GetParam().translation, block_size), GetParam().pairs);
  }
}

// GoogleTest takes only letters, digits and underscores in a test's name, and no name twice, so
// the rows' names go through test_name() and must stay distinct after it.
INSTANTIATE_TEST_SUITE_P(Inputs, PairTable, testing::ValuesIn(pair_cases),
                         [](const auto& info) { return test_name(info.param.name); });

// Pairing takes lines in batches: those after the marker, and those of the
// translation after its partner, are left to be read.
TEST_F(FixedFileTest, ReadingStopsRightAfterTheMarker) {
  write_test_file("original.txt", "A\n!!!\nrest\nmore\n");
  write_test_file("translation.txt", "a\nb\nc\nd\n");
  for (std::size_t block_size : {std::size_t{1}, std::size_t{3}, default_block_size}) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    LineSource original, translation;
    FixedFileWriter writer;
    ASSERT_TRUE(open(original, "original.txt", block_size));
    ASSERT_TRUE(open(translation, "translation.txt", block_size));
    ASSERT_TRUE(create_fixed_file(writer));
    // With no header written, fixed.txt is compared whole below.
    pair_lines(original, translation, writer);
    EXPECT_TRUE(close(writer));
    EXPECT_EQ(read_test_file("fixed.txt"), "A\na\n!!!\nb\n");
    // Two pairs use up two lines on each side, so "rest" and "c" come next, even when one block
    // has already brought in the whole file.
    EXPECT_EQ(read_kept_line(original), "rest");
    EXPECT_EQ(read_kept_line(translation), "c");
    close(original);
    close(translation);
  }
}

// More pairs than one batch, the marker far into a later one.
TEST_F(FixedFileTest, AMarkerBeyondTheFirstBatchEndsThePairs) {
  std::string original, translation, expected;
  for (std::size_t i = 0; i < 3 * pair_batch; ++i) {
    std::string number = std::to_string(i);
    // Counted from 0, the third batch starts at 2 * pair_batch, so the marker stands at its place
    // 7, with pairs after it that must not be written.
    std::string line = i == 2 * pair_batch + 7 ? "!!! end " + number : "line " + number;
    // The note makes the original two lines per text against one in the translation, so pairing by
    // line number would fail.
    original += line + "\n// note\n";
    translation += "translated " + number + "\n";
    // The marker's own pair belongs to the output, hence <= and not <.
    if (i <= 2 * pair_batch + 7) expected += line + "\ntranslated " + number + "\n";
  }
  EXPECT_EQ(pair(original, translation), expected);
  EXPECT_EQ(pair(original, translation, 7), expected);
}

TEST_F(FixedFileTest, OutputLargerThanTheWriteBufferIsWhole) {
  std::string original, translation, expected;
  for (int i = 0; i < 20000; ++i) {
    std::string number = std::to_string(i);
    original += "original line " + number + "\r\n// note\r\n";
    translation += "translated line " + number + "\r\n\r\n";
    expected += "original line " + number + "\ntranslated line " + number + "\n";
  }
  // The loop gives 817780 bytes. If the write buffer ever grows beyond half of that, this stops
  // the test before it passes without filling the buffer twice.
  ASSERT_GT(expected.size(), 2 * write_buffer_size);
  EXPECT_EQ(pair(original, translation), expected);
}

TEST_F(FixedFileTest, CreatingTruncatesAnExistingFile) {
  write_test_file("fixed.txt", std::string(1000, 'z'));
  // pair() returns everything up to the end of the file, so any "z" left behind the new text would
  // appear here.
  EXPECT_EQ(pair("A\n", "a\n"), "A\na\n");
}

TEST_F(FixedFileTest, CreateFailsOnAFolder) {
  std::filesystem::create_directory("fixed.txt");
  FixedFileWriter writer;
  EXPECT_FALSE(create_fixed_file(writer));
}

TEST_F(FixedFileTest, WriteFailureIsReportedByClose) {
  std::filesystem::create_symlink("/dev/full", "fixed.txt");
  FixedFileWriter writer;
  // /dev/full lets itself be opened and refuses only the writes, so creation succeeds.
  ASSERT_TRUE(create_fixed_file(writer));
  write_header(writer);
  // Lines followed by the slack write_pair may read, as read_kept_line's are.
  std::string original(1 + line_slack, '\0'), translation(1 + line_slack, '\0');
  original[0] = 'A';
  translation[0] = 'a';
  write_pair(writer, std::string_view(original.data(), 1), std::string_view(translation.data(), 1));
  // The two writes above give no sign of failure, so close() has to remember it and report it.
  EXPECT_FALSE(close(writer));
}

}  // namespace
