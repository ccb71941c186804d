// End to end under faults and hostile input: full disks, failing reads, pipes,
// random bytes, huge lines. Each checks the message, the exit status and that
// what was written before a failure is intact.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../fuzz/fixed_file_model.h"
#include "e2e_support.h"

#ifndef LINEMEND_FAIL_READ_SHIM
#error "LINEMEND_FAIL_READ_SHIM must name the read-failing preload library"
#endif

namespace {

using namespace std::string_literals;

// `lines` numbered text lines with CR LF ends, a comment and an empty line
// among them: about 40 bytes a line.
std::string numbered_lines(const std::string& word, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i % 50 == 0) text += "// section\r\n";
    if (i % 7 == 6) text += "\r\n";
    text += word + " number " + std::to_string(i) + " of the file\r\n";
  }
  return text;
}

// Peak memory is asserted only where it is the tool's own: a sanitized build
// holds shadow memory and keeps freed blocks in quarantine.
#ifdef LINEMEND_SANITIZED
constexpr bool memory_is_measurable = false;
#else
constexpr bool memory_is_measurable = true;
#endif

// Runs over o.txt and t.txt of numbered lines, large enough for several
// read and write blocks.
class NumberedInputs : public LinemendRun {
 protected:
  // Writes `lines` numbered lines to each input.
  void write_inputs(int lines) {
    original_ = numbered_lines("original", lines);
    translation_ = numbered_lines("translation", lines);
    write("o.txt", original_);
    write("t.txt", translation_);
  }
  // Lets go of the test's own copies, and gives the freed heap back to the
  // system, before a run whose memory is measured.
  void release_inputs() {
    std::string().swap(original_);
    std::string().swap(translation_);
    malloc_trim(0);
  }
  std::string original_, translation_;
};

const std::string writing_error = "\nError writing fixed.txt.\n";
const std::string reading_error = "\nError reading input files.\n";

TEST_F(NumberedInputs, FullDiskInTheMiddleOfThePairsIsReported) {
  write_inputs(30000);
  std::filesystem::create_symlink("/dev/full", path("fixed.txt"));
  RunResult result = run({"o.txt", "t.txt"});
  EXPECT_EQ(result.out, banner("o.txt", "t.txt") + console(writing_error));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
}

// A file size limit makes the disk fill up at a known byte: everything up to
// it is the start of the right output.
TEST_F(NumberedInputs, WriteFailurePartWayKeepsWhatWasWritten) {
  SKIP_UNLESS_NATIVE();
  write_inputs(30000);
  const long long limit = 300000;
  RunOptions options;
  options.file_size_limit = limit;
  std::string expected = model_fixed_file(original_, translation_);
  ASSERT_GT(expected.size(), static_cast<std::size_t>(limit));
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(writing_error), 1,
             expected.substr(0, limit));
}

// A read that fails after the first block: the pairs whose lines were read
// whole stay, the line that was being read is not written.
TEST_F(NumberedInputs, ReadFailurePartWayKeepsThePairsBeforeIt) {
  SKIP_UNLESS_NATIVE();
  write_inputs(10000);
  const std::size_t first_block = 128 * 1024;
  struct Case {
    const char* failing;
    std::string original_read, translation_read;
  } cases[] = {
      {"/o.txt", original_.substr(0, original_.rfind('\n', first_block) + 1), translation_},
      {"/t.txt", original_, translation_.substr(0, translation_.rfind('\n', first_block) + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    RunOptions options;
    options.environment = {"LD_PRELOAD="s + LINEMEND_FAIL_READ_SHIM, "FAIL_READ_PATH="s + c.failing,
                           "FAIL_READ_AFTER=1", "ASAN_OPTIONS=verify_asan_link_order=0"};
    std::string expected = model_fixed_file(c.original_read, c.translation_read);
    EXPECT_GT(expected.size(), 100000u);
    expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(reading_error), 1,
               expected);
  }
}

// A standard output that is one of the run's files would take every message
// into that file: nothing is printed there, one message goes to standard
// error, and no file changes beyond what the shell did before the start.
TEST_F(LinemendRun, ConsoleRedirectedIntoARunFileIsRefused) {
  const std::string original = "A\r\nB\r\n", translation = "a\r\nb\r\n", precious = "an earlier fixed.txt\n";
  struct Case {
    const char* shell;   // what a user typed after the two inputs
    const char* target;  // the file standard output goes to
    bool append;         // ">>" rather than ">"
  } cases[] = {
      {"> fixed.txt", "fixed.txt", false},
      {">> fixed.txt", "fixed.txt", true},
      {">> o.txt", "o.txt", true},
      {">> t.txt", "t.txt", true},
      {">> a hard link to fixed.txt", "link.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    write("o.txt", original);
    write("t.txt", translation);
    write("fixed.txt", c.append ? precious : "");  // ">" truncated it before the start
    std::filesystem::remove(path("link.txt"));
    std::filesystem::create_hard_link(path("fixed.txt"), path("link.txt"));
    RunOptions options;
    options.stdout_path = path(c.target);
    options.stdout_append = c.append;
    RunResult result = run({"o.txt", "t.txt"}, options);
    EXPECT_EQ(result.err,
              console("Error: the console output is redirected to fixed.txt or an input file.\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(fixed(), c.append ? precious : "");
    EXPECT_EQ(read("o.txt"), original);
    EXPECT_EQ(read("t.txt"), translation);
  }
}

TEST_F(LinemendRun, ConsoleIntoAnotherFileIsFine) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("console.txt", "");
  RunOptions options;
  options.stdout_path = path("console.txt");
  expect_run(run({"o.txt", "t.txt"}, options), "", 0, fixed_header + "A\na\n");
  EXPECT_EQ(read("console.txt"), banner("o.txt", "t.txt") + console(done_message));
}

// The null device is a device, not a file: as an input and as the console at
// once it is no clash.
TEST_F(LinemendRun, NullDeviceAsInputAndConsoleIsFine) {
  SKIP_UNLESS_NATIVE();
  write("t.txt", "a\n");
  RunOptions options;
  options.stdout_path = "/dev/null";
  expect_run(run({"/dev/null", "t.txt"}, options), "", 0, fixed_header);
}

// A reader that goes away (`linemend o t | true`) makes the console fail, but
// fixed.txt was the job: it is written whole, and the status says 1.
TEST_F(NumberedInputs, ConsoleWhoseReaderHasGoneStillWritesFixedTxt) {
  write_inputs(20000);
  RunOptions options;
  options.stdout_reader_gone = true;
  expect_run(run({"o.txt", "t.txt"}, options), "", 1, model_fixed_file(original_, translation_));
}

TEST_F(LinemendRun, PipesWithCtrlZSplitCrLfAndNoFinalLineFeed) {
  SKIP_UNLESS_NATIVE();
  FifoWriter original(path("original.fifo"),
                      {{"A\r"},
                       {"\nB\r"},
                       {"\n// c\r\n\r"},
                       {"\nC\x1a"
                        "D\r\n"}},
                      20);
  FifoWriter translation(path("translation.fifo"), {{"a\r\n"}, {"b\r"}, {"\nc"}}, 20);
  expect_run(run({"original.fifo", "translation.fifo"}),
             banner("original.fifo", "translation.fifo") + console(done_message), 0,
             fixed_header + "A\na\nB\nb\nC\nc\n");
}

TEST_F(LinemendRun, ProcessSubstitutionInputs) {
  SKIP_UNLESS_NATIVE();
  RunResult result =
      run_command({"bash", "-c", "exec \"$0\" <(printf 'A\\r\\n// c\\r\\nB\\r\\n') <(printf 'a\\r\\nb')",
                   LINEMEND_DEFAULT_BINARY},
                  dir_.root);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out.starts_with("Generating fixed.txt from original '/dev/fd/")) << result.out;
  EXPECT_TRUE(result.out.ends_with(done_message));
  EXPECT_EQ(fixed(), fixed_header + "A\na\nB\nb\n");
}

TEST_F(LinemendRun, RandomBytesPairAsTheModelSays) {
  // Uniform bytes hold a Ctrl-Z every 256 bytes on average, so most inputs
  // here are drawn from an alphabet rich in line ends, slashes and CRs.
  const std::string alphabet = "\r\n\r\n/!x \t\0\xff\xef\x0e"s;
  std::mt19937 random(20261222);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string inputs[2];
    for (std::string& input : inputs) {
      input.resize(200000);
      for (char& c : input)
        c = round == 0 ? static_cast<char>(random() & 0xff) : alphabet[random() % alphabet.size()];
    }
    write("o.bin", inputs[0]);
    write("t.bin", inputs[1]);
    RunResult result = run({"o.bin", "t.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(fixed(), model_fixed_file(inputs[0], inputs[1]));
  }
}

// Memory does not grow with the files: the output goes out as it is made,
// and the input is held a block at a time.
TEST_F(NumberedInputs, PeakMemoryStaysFlatForLargeInputs) {
  write_inputs(10);
  long baseline = run({"o.txt", "t.txt"}).peak_rss_kib;
  write_inputs(1650000);  // about 60 MB each
  ASSERT_GT(original_.size(), 60000000u);
  release_inputs();
  RunResult result = run({"o.txt", "t.txt"});
  EXPECT_EQ(result.status, 0);
  if (memory_is_measurable) {
    EXPECT_LT(result.peak_rss_kib, baseline + 4 * 1024) << "KiB, against " << baseline;
  }
  EXPECT_TRUE(fixed() == model_fixed_file(read("o.txt"), read("t.txt")));  // not printed: 120 MB
}

// Only the longest kept line makes the buffer grow, to about its own size.
TEST_F(LinemendRun, ALineOf64MiBIsPairedWholeInBoundedMemory) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  long baseline = run({"o.txt", "t.txt"}).peak_rss_kib;
  const std::size_t size = 64 << 20;
  write("o.txt", std::string(size, 'x') + "\r\nB\r\n");  // not held during the run
  write("t.txt", "a\r\nb\r\n");
  RunResult result = run({"o.txt", "t.txt"});
  EXPECT_EQ(result.status, 0);
  if (memory_is_measurable) {
    EXPECT_LT(result.peak_rss_kib, baseline + 13 * 64 * 1024 / 10) << "KiB, against " << baseline;
  }
  EXPECT_TRUE(fixed() == fixed_header + std::string(size, 'x') + "\na\nB\nb\n");  // not printed: 64 MiB
}

TEST_F(LinemendRun, ASkippedLineOf1GiBThroughAFifoTakesNoMemory) {
  SKIP_UNLESS_NATIVE();
  write("t.txt", "a\nb\n");
  long baseline = run({"t.txt", "t.txt"}).peak_rss_kib;
  FifoWriter original(path("original.fifo"), {{std::string(1 << 20, '\0'), 1024}, {"\nK\n"}});
  RunResult result = run({"original.fifo", "t.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fixed(), fixed_header + "K\na\n");
  if (memory_is_measurable) {
    EXPECT_LT(result.peak_rss_kib, baseline + 16 * 1024) << "KiB, against " << baseline;
  }
}

TEST_F(LinemendRun, BannerShowsBytesThatAreNotUtf8) {
  SKIP_UNLESS_NATIVE();
  const std::string name = "\xff\xfe latin-1 \xe9.txt";
  write(name, "A\n");
  RunResult result = run({name, name});
  EXPECT_EQ(result.out, banner(name, name) + console(done_message));
  EXPECT_EQ(fixed(), fixed_header + "A\nA\n");
}

}  // namespace
