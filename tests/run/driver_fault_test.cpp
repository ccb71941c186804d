// End to end under faults and hostile input: full disks, failing reads, pipes,
// random bytes, huge lines. Each checks the message, the exit status and that
// what was written before a failure is intact.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../fuzz/fixed_file_model.h"
#include "run/e2e_support.h"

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
const std::string precious = "an earlier fixed.txt\n";

// An output that is a device, or a link that leads to one or to an entry of
// a process's open files, is refused before anything is made: replacing it
// would put a file where the system has its device (for root, -o /dev/null).
// The devices are nodes made in the test's own folder.
TEST_F(NumberedInputs, AnOutputThatIsADeviceOrOpenFileEntryIsRefused) {
  SKIP_UNLESS_NATIVE();
  write_inputs(300);
  bool can_make_devices = mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const struct {
    const char* name;
    const char* target;  // what the link leads to; nullptr for the node itself
    bool needs_device;
  } cases[] = {
      {"null", nullptr, true},
      {"to-null", "null", true},
      {"to-link-to-null", "to-null", true},
      {"stdin", "/proc/self/fd/0", false},
      {"fd-0", "/dev/fd/0", false},
      {"dev-fd", "/dev/fd", false},  // -o dev-fd/0 below
  };
  for (const auto& c : cases) {
    if (c.target != nullptr) std::filesystem::create_symlink(c.target, path(c.name));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_device && !can_make_devices) continue;
    std::string name = c.name == "dev-fd"s ? "dev-fd/0" : c.name;
    expect_run(run({"-o", name, "o.txt", "t.txt"}),
               banner("o.txt", "t.txt", name) + console("\nError creating " + name + ".\n"),
               cannot(name, "create", "Not a regular file"), 1, "<missing>");
    if (c.target != nullptr) {
      EXPECT_TRUE(std::filesystem::is_symlink(path(c.name)));
    }
    EXPECT_TRUE(temporary_files().empty());
  }
  if (can_make_devices) {
    EXPECT_TRUE(std::filesystem::is_character_file(path("null")));
  }
  // A link to a regular file is replaced as a name, as before.
  write("theirs.txt", precious);
  std::filesystem::create_symlink("theirs.txt", path("fixed.txt"));
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), "", 0,
             model_fixed_file(original_, translation_));
  EXPECT_FALSE(std::filesystem::is_symlink(path("fixed.txt")));
  EXPECT_EQ(read("theirs.txt"), precious);
}

// A write past the file size limit fails part-way: the new file goes, and
// the earlier fixed.txt stays as it was.
TEST_F(NumberedInputs, AWriteFailurePartWayKeepsTheEarlierFixedTxt) {
  SKIP_UNLESS_NATIVE();
  write_inputs(30000);
  write("fixed.txt", precious);
  RunOptions options;
  options.file_size_limit = 300000;
  ASSERT_GT(model_fixed_file(original_, translation_).size(), 300000u);
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(writing_error),
             cannot("fixed.txt", "write", "File too large"), 1, precious);
}

// A disk that fills up part-way: a small file system of its own, where one
// can be had (mounting needs root).
TEST_F(NumberedInputs, AFullDiskKeepsTheEarlierFixedTxt) {
  SKIP_UNLESS_NATIVE();
  std::filesystem::create_directory(path("small"));
  if (mount("tmpfs", path("small").c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no small file system to be had here (mounting needs root)";
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{path("small")};
  write_inputs(20000);
  write("small/o.txt", original_.substr(0, 100000));
  write("small/t.txt", translation_.substr(0, 100000));
  write("small/fixed.txt", precious);
  RunResult result = run_command({LINEMEND_DEFAULT_BINARY, "o.txt", "t.txt"}, path("small"));
  EXPECT_EQ(result.out, banner("o.txt", "t.txt") + writing_error);
  EXPECT_EQ(result.err, cannot("fixed.txt", "write", "No space left on device"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read("small/fixed.txt"), precious);
  for (const auto& entry : std::filesystem::directory_iterator(path("small")))
    EXPECT_FALSE(entry.path().filename().string().starts_with("fixed.txt.linemend-")) << entry.path();
}

// The options that make reads of the file whose path ends in `failing`
// fail after `after` successful ones.
RunOptions failing_reads(const std::string& failing, int after) {
  RunOptions options;
  options.environment = {"LD_PRELOAD="s + LINEMEND_FAIL_READ_SHIM, "FAIL_READ_PATH=" + failing,
                         "FAIL_READ_AFTER=" + std::to_string(after), "ASAN_OPTIONS=verify_asan_link_order=0"};
  return options;
}

// A read that fails after the first block, or a first read that comes
// short and the next that fails (a bad sector among the first bytes, which
// are read on to tell the file's encoding): the pairs whose lines were read
// whole stay, the line that was being read is not written.
TEST_F(NumberedInputs, ReadFailurePartWayKeepsThePairsBeforeIt) {
  SKIP_UNLESS_NATIVE();
  write_inputs(10000);
  const std::size_t first_block = 128 * 1024, short_read = 1000;
  // The lines whole among the first `bytes` bytes of `text`.
  auto read_whole = [](const std::string& text, std::size_t bytes) {
    return text.substr(0, text.rfind('\n', bytes - 1) + 1);
  };
  struct Case {
    const char* failing;
    std::size_t at_byte;  // 0: the second read fails
    std::string original_read, translation_read;
  } cases[] = {
      {"/o.txt", 0, read_whole(original_, first_block + 1), translation_},
      {"/t.txt", 0, original_, read_whole(translation_, first_block + 1)},
      {"/o.txt", short_read, read_whole(original_, short_read), translation_},
      {"/t.txt", short_read, original_, read_whole(translation_, short_read)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + (c.at_byte ? ", a short read first" : ""));
    write("fixed.txt", precious);
    std::string expected = model_fixed_file(c.original_read, c.translation_read);
    EXPECT_GT(expected.size(), c.at_byte ? 900u : 100000u);
    RunOptions options = failing_reads(c.failing, c.at_byte ? 0 : 1);
    if (c.at_byte) options.environment.push_back("FAIL_READ_AT_BYTE=" + std::to_string(c.at_byte));
    expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(reading_error),
               cannot(c.failing + 1, "read", "Input/output error"), 1, expected);
  }
}

// A read that fails while the translation is read on to count what is left
// is a read error as any other: every pair is in fixed.txt, and the count
// line says where the count stopped.
TEST_F(LinemendRun, AReadErrorWhileCountingWhatIsLeftIsAReadError) {
  SKIP_UNLESS_NATIVE();
  const std::string original = numbered_lines("original", 3);
  const std::string translation = numbered_lines("translation", 20000);
  write("o.txt", original);
  write("t.txt", translation);
  const std::size_t fails_at = 100000;
  std::string read_whole = translation.substr(0, translation.rfind('\n', fails_at - 1) + 1);
  std::size_t kept = 0;  // the kept lines read whole before the error
  for (std::size_t at = 0; at < read_whole.size(); at = read_whole.find('\n', at) + 1)
    kept += read_whole[at] != '/' && read_whole[at] != '\r';
  const std::string count = "t.txt:5: warning: the original ended after 3 pairs; at least " + std::to_string(kept - 3) +
                            " texts of the translation from this line on are ";
  RunOptions options = failing_reads("/t.txt", 0);
  options.environment.push_back("FAIL_READ_AT_BYTE=" + std::to_string(fails_at));
  write("fixed.txt", precious);
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(reading_error),
             cannot("t.txt", "read", "Input/output error") + count +
                 "not in fixed.txt (the count stopped at a read error)\n",
             1, model_fixed_file(original, translation.substr(0, 200)));
  expect_run(run({"--check", "o.txt", "t.txt"}, options), "",
             cannot("t.txt", "read", "Input/output error") + count + "not paired (the count stopped at a read error)\n",
             1, model_fixed_file(original, translation.substr(0, 200)));
}

// A read error and a write error in one run: the write error is the message,
// and each file that failed has its line; the earlier fixed.txt stays.
TEST_F(NumberedInputs, AReadErrorAndAWriteErrorAreBothNamed) {
  SKIP_UNLESS_NATIVE();
  write_inputs(30000);
  write("fixed.txt", precious);
  RunOptions options = failing_reads("/t.txt", 0);
  options.file_size_limit = 50;  // not even the header goes out
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(writing_error),
             cannot("fixed.txt", "write", "File too large") + cannot("t.txt", "read", "Input/output error"),
             1, precious);
}

// A kept line too long for the memory there is: a read error, in the
// system's words.
TEST_F(LinemendRun, AKeptLineTooLongForMemoryIsAReadError) {
  SKIP_UNLESS_NATIVE();
  if (!memory_is_measurable) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
  write("o.txt", std::string(48 << 20, 'x') + "\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  RunOptions options;
  options.memory_limit = 40 << 20;
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(reading_error),
             cannot("o.txt", "read", "Cannot allocate memory"), 1, fixed_header);
}

// Memory that runs out at any point of a run, under a limit stepped from the
// least that starts the program to what a whole run needs: a long original
// text, then texts the report keeps. Every run ends by itself, with 0 or 1
// and the memory named, and leaves no new file.
TEST_F(LinemendRun, MemoryRunningOutAnywhereEndsTheRunCleanly) {
  SKIP_UNLESS_NATIVE();
  if (!memory_is_measurable) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
  std::string original = std::string(6 << 20, 'x') + "\n", translation = "a\n";
  for (int i = 0; i < 300; ++i) {
    original += "text " + std::to_string(i) + std::string(5000, 'o') + "\n";
    translation += "texte " + std::to_string(i) + std::string(5500, 't') + "\n";
  }
  write("o.txt", original);
  write("t.txt", translation);
  const std::string whole = model_fixed_file(original, translation);
  std::string().swap(original);
  std::string().swap(translation);
  malloc_trim(0);
  RunOptions options;
  options.memory_limit = 1 << 20;
  while (run({"--version"}, options).status != 0 && options.memory_limit < (256 << 20))
    options.memory_limit += 256 << 10;
  int completed = 0, failed = 0;
  for (; completed == 0 && options.memory_limit < (256 << 20); options.memory_limit += 256 << 10) {
    SCOPED_TRACE("limit " + std::to_string(options.memory_limit >> 10) + " KiB");
    write("fixed.txt", precious);
    RunResult result = run({"o.txt", "t.txt"}, options);
    ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << ": " << result.err;
    ASSERT_TRUE(temporary_files().empty());
    if (result.status == 0) {
      ++completed;
      EXPECT_EQ(fixed(), whole);
    } else {
      ++failed;
      EXPECT_TRUE(result.err.find("Cannot allocate memory\n") != std::string::npos ||
                  result.err == "linemend: memory exhausted\n")
          << result.err;
      // The old file, or after a read error the pairs before it, whole.
      std::string now = fixed();
      bool read_error = result.err.find(": cannot read: Cannot allocate memory\n") != std::string::npos;
      bool whole_pairs = now == whole.substr(0, now.size()) && std::count(now.begin(), now.end(), '\n') % 2 == 1;
      EXPECT_TRUE(now == precious || (read_error && whole_pairs)) << now.size() << " bytes: " << result.err;
    }
  }
  EXPECT_EQ(completed, 1);
  EXPECT_GT(failed, 10);
}

// No limit on memory ends a run by a signal: from the least the loader
// starts the program under, in small steps, every run ends by itself.
TEST_F(LinemendRun, ALimitOnMemoryNeverEndsTheRunByASignal) {
  SKIP_UNLESS_NATIVE();
  if (!memory_is_measurable) GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
  std::string original, translation;
  for (int i = 0; i < 2000; ++i) {
    original += "text " + std::to_string(i) + "\n";
    translation += "texte " + std::to_string(i) + "\n";
  }
  write("o.txt", original);
  write("t.txt", translation);
  int started = 0;
  for (long long limit = 3 << 20; limit < (9 << 20); limit += 16 << 10) {
    SCOPED_TRACE("limit " + std::to_string(limit >> 10) + " KiB");
    RunOptions options;
    options.memory_limit = limit;
    RunResult result = run({"o.txt", "t.txt"}, options);
    if (result.status == 127) continue;  // the loader's, before linemend starts: linemend never ends so
    ++started;
    EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status << ": " << result.err;
    EXPECT_TRUE(temporary_files().empty());
  }
  EXPECT_GT(started, 0);
}

// An allocation that fails at any count, the standard library's among them:
// every run ends by itself with 0 or 1, says so on standard error (never on
// standard output), and leaves the old fixed.txt or the whole new one.
TEST_F(LinemendRun, AnAllocationThatFailsAnywhereIsSaidOnStandardError) {
  SKIP_UNLESS_NATIVE();
  if (!memory_is_measurable) GTEST_SKIP() << "the sanitizers have an allocator of their own";
  std::string original = "// texts\n", translation = "// Texte\n";
  for (int i = 0; i < 400; ++i) {
    original += "Text number " + std::to_string(i) + "\n";
    translation += "Text Nummer " + std::to_string(i) + "\n";
  }
  // A pair of long lines, which make the buffers grow.
  original.insert(original.size() / 2, std::string(300000, 'x') + "\n");
  translation.insert(translation.size() / 2, std::string(330000, 'y') + "\n");
  write("o.txt", original);
  write("t.txt", translation);
  const std::string whole = model_fixed_file(original, translation);
  int exhausted = 0, completed = 0;
  for (int after = 0; after < 400 && completed == 0; ++after) {
    SCOPED_TRACE("malloc fails after " + std::to_string(after));
    write("fixed.txt", precious);
    RunOptions options;
    options.environment = {"LD_PRELOAD="s + LINEMEND_FAIL_MALLOC_SHIM, "FAIL_MALLOC_AFTER=" + std::to_string(after)};
    for (const char* mode : {"run", "check"}) {
      std::vector<std::string> arguments = {"o.txt", "t.txt"};
      if (mode == "check"s) arguments.insert(arguments.begin(), "--check");
      RunResult result = run(arguments, options);
      ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << ": " << result.err;
      EXPECT_EQ(result.out.find("memory"), std::string::npos) << result.out;
      if (mode == "check"s) {
        EXPECT_EQ(result.out, "");
        continue;
      }
      EXPECT_TRUE(temporary_files().empty());
      EXPECT_TRUE(fixed() == precious || fixed() == whole) << fixed().size() << " bytes";
      if (result.status == 0) {
        ++completed;
        EXPECT_EQ(fixed(), whole);
        continue;
      }
      bool said = result.err.ends_with("linemend: memory exhausted\n") ||
                  result.err.find("Cannot allocate memory\n") != std::string::npos;
      EXPECT_TRUE(said) << result.err;
      exhausted += result.err.ends_with("linemend: memory exhausted\n");
    }
  }
  EXPECT_EQ(completed, 1);
  EXPECT_GT(exhausted, 0) << "no run met a failing allocation of the standard library's";
}

// Every byte printed on a stream that is one of the run's files would land in
// that file: the check comes first, on every invocation, before anything is
// printed, and no file changes beyond what the shell did before the start.
TEST_F(LinemendRun, ConsoleRedirectedIntoARunFileIsRefused) {
  const std::string original = "A\r\nB\r\n", translation = "a\r\nb\r\n";
  const std::string message =
      console("Error: the console output is redirected to fixed.txt or an input file.\n");
  struct Case {
    const char* shell;  // what a user typed
    std::vector<std::string> arguments;
    const char* out_target;  // the file standard output goes to, if any
    Redirect out_redirect;
    const char* err_target;  // the file standard error goes to, if any
  } cases[] = {
      {"o t > fixed.txt", {"o.txt", "t.txt"}, "fixed.txt", Redirect::write, nullptr},
      {"o t >> fixed.txt", {"o.txt", "t.txt"}, "fixed.txt", Redirect::append, nullptr},
      {"o t 1<> fixed.txt", {"o.txt", "t.txt"}, "fixed.txt", Redirect::read_write, nullptr},
      {"o t >> o.txt", {"o.txt", "t.txt"}, "o.txt", Redirect::append, nullptr},
      {"o t 1<> o.txt", {"o.txt", "t.txt"}, "o.txt", Redirect::read_write, nullptr},
      {"o t >> t.txt", {"o.txt", "t.txt"}, "t.txt", Redirect::append, nullptr},
      {"o t >> a hard link to fixed.txt", {"o.txt", "t.txt"}, "link.txt", Redirect::append, nullptr},
      {"missing t >> t.txt", {"missing.txt", "t.txt"}, "t.txt", Redirect::append, nullptr},
      {"missing t 1<> t.txt", {"missing.txt", "t.txt"}, "t.txt", Redirect::read_write, nullptr},
      {"o missing >> fixed.txt", {"o.txt", "missing.txt"}, "fixed.txt", Redirect::append, nullptr},
      {"no argument >> fixed.txt", {}, "fixed.txt", Redirect::append, nullptr},
      {"--help >> fixed.txt", {"--help"}, "fixed.txt", Redirect::append, nullptr},
      {"o t 2>> o.txt", {"o.txt", "t.txt"}, nullptr, Redirect::append, "o.txt"},
      {"o t 2>> fixed.txt", {"o.txt", "t.txt"}, nullptr, Redirect::append, "fixed.txt"},
      {"o t >> o.txt 2>> t.txt", {"o.txt", "t.txt"}, "o.txt", Redirect::append, "t.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    write("o.txt", original);
    write("t.txt", translation);
    bool emptied = c.out_redirect == Redirect::write && c.out_target == "fixed.txt"s;
    write("fixed.txt", emptied ? "" : precious);  // ">" emptied it before the start
    std::filesystem::remove(path("link.txt"));
    std::filesystem::create_hard_link(path("fixed.txt"), path("link.txt"));
    RunOptions options;
    if (c.out_target != nullptr) {
      options.stdout_path = path(c.out_target);
      options.stdout_redirect = c.out_redirect;
    }
    if (c.err_target != nullptr) {
      options.stderr_path = path(c.err_target);
      options.stderr_redirect = Redirect::append;
    }
    RunResult result = run(c.arguments, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out_target == nullptr ? message : "");
    EXPECT_EQ(result.err, c.out_target != nullptr && c.err_target == nullptr ? message : "");
    EXPECT_EQ(fixed(), emptied ? "" : precious);
    EXPECT_EQ(read("o.txt"), original);
    EXPECT_EQ(read("t.txt"), translation);
    EXPECT_TRUE(temporary_files().empty());
  }
}

// A FIFO is a run's file too: standard output into the FIFO that is an input
// would read the banner back, and into a FIFO named fixed.txt it would feed
// whatever reads there. Neither is opened.
TEST_F(LinemendRun, ConsoleIntoAFifoOfTheRunIsRefused) {
  SKIP_UNLESS_NATIVE();
  write("t.txt", "a\n");
  ASSERT_EQ(mkfifo(path("p").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(path("fixed.txt").c_str(), 0600), 0);
  const std::string message = "Error: the console output is redirected to fixed.txt or an input file.\n";
  for (const char* target : {"p", "fixed.txt"}) {
    SCOPED_TRACE(target);
    RunOptions options;
    options.stdout_path = path(target);
    options.stdout_redirect = Redirect::read_write;  // "1<>": a FIFO opened so does not wait
    RunResult result = run({"p", "t.txt"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, message);
    EXPECT_TRUE(std::filesystem::is_fifo(path("fixed.txt")));
    EXPECT_TRUE(temporary_files().empty());
  }
}

TEST_F(LinemendRun, ConsoleIntoAnotherFileIsFine) {
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("console.txt", "");
  RunOptions options;
  options.stdout_path = path("console.txt");
  expect_run(run({"o.txt", "t.txt"}, options), "", "", 0, fixed_header + "A\na\n");
  EXPECT_EQ(read("console.txt"), banner("o.txt", "t.txt") + console(done_message));
}

// The null device is a device, not a file: as an input and as the console at
// once it is no clash.
TEST_F(LinemendRun, NullDeviceAsInputAndConsoleIsFine) {
  SKIP_UNLESS_NATIVE();
  write("t.txt", "a\n");
  RunOptions options;
  options.stdout_path = "/dev/null";
  expect_run(run({"/dev/null", "t.txt"}, options), "",
             "t.txt:1: warning: the original ended after 0 pairs; 1 text of the translation from "
             "this line "
             "on is not in fixed.txt\n",
             0, fixed_header);
}

// A standard stream closed at the start is opened on the null device, so no
// input or output takes its number; a closed standard output is a console
// that cannot be written.
TEST_F(LinemendRun, ClosedStandardStreamsAreNoRunFile) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\nB\n");
  write("t.txt", "a\n");
  const std::string pairs = fixed_header + "A\na\n";
  RunOptions closed_output;
  closed_output.close_stdout = true;
  expect_run(
      run({"o.txt", "t.txt"}, closed_output), "",
      "o.txt:2: warning: the translation ran out after 1 pair; 1 text of the original from this "
      "line on is not in fixed.txt\nlinemend: standard output: cannot write: Bad file descriptor\n",
      1, pairs);
  RunOptions closed_input;
  closed_input.close_stdin = true;
  expect_run(
      run({"o.txt", "t.txt"}, closed_input), banner("o.txt", "t.txt") + console(done_message),
      "o.txt:2: warning: the translation ran out after 1 pair; 1 text of the original from this "
      "line on is not in fixed.txt\n",
      0, pairs);
  RunOptions closed_error;
  closed_error.close_stderr = true;
  expect_run(run({"o.txt", "t.txt"}, closed_error), banner("o.txt", "t.txt") + console(done_message), "", 0,
             pairs);
  RunOptions all_closed;
  all_closed.close_stdin = all_closed.close_stdout = all_closed.close_stderr = true;
  expect_run(run({"o.txt", "t.txt"}, all_closed), "", "", 1, pairs);
}

// A reader that goes away (`linemend o t | true`) makes the console fail, but
// fixed.txt was the job: it is written whole, and the status says 1.
TEST_F(NumberedInputs, ConsoleWhoseReaderHasGoneStillWritesFixedTxt) {
  write_inputs(20000);
  RunOptions options;
  options.stdout_reader_gone = true;
  RunResult result = run({"o.txt", "t.txt"}, options);
  EXPECT_TRUE(result.err.starts_with("linemend: standard output: cannot write: ")) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(fixed(), model_fixed_file(original_, translation_));
}

// Ctrl-C, Ctrl-\ or a kill part-way, the translation a pipe that pauses: the
// new file goes, the earlier fixed.txt stays, and the run ends by that signal.
TEST_F(NumberedInputs, AnInterruptedRunKeepsTheEarlierFixedTxt) {
  SKIP_UNLESS_NATIVE();
  write_inputs(5000);
  for (int signal_number :
       {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF}) {
    SCOPED_TRACE(strsignal(signal_number));
    write("fixed.txt", precious);
    std::filesystem::remove(path("t.fifo"));
    FifoWriter translation(path("t.fifo"), {{translation_.substr(0, 100000)}, {translation_.substr(100000)}},
                           1500);
    RunOptions options;
    options.kill_signal = signal_number;
    options.kill_after_ms = 400;
    RunResult result = run({"o.txt", "t.fifo"}, options);
    EXPECT_EQ(result.status, 128 + signal_number);
    EXPECT_EQ(result.out, banner("o.txt", "t.fifo"));
    EXPECT_EQ(fixed(), precious);
    EXPECT_TRUE(temporary_files().empty());
  }
}

// A run started with a signal ignored (nohup, trap '' TERM) is meant to go on
// when it comes: it completes.
TEST_F(NumberedInputs, ASignalIgnoredAtTheStartStaysIgnored) {
  SKIP_UNLESS_NATIVE();
  write_inputs(5000);
  FifoWriter translation(path("t.fifo"), {{translation_.substr(0, 100000)}, {translation_.substr(100000)}},
                         1000);
  RunOptions options;
  options.ignored_signals = {SIGTERM};
  options.kill_signal = SIGTERM;
  options.kill_after_ms = 400;
  expect_run(run({"o.txt", "t.fifo"}, options), banner("o.txt", "t.fifo") + console(done_message), "", 0,
             model_fixed_file(original_, translation_));
}

// The rename that puts the new file in place fails (fixed.txt became a
// folder while the run waited on its translation): the new file goes too.
TEST_F(LinemendRun, TheNewFileGoesWhenTheRenameFails) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\nB\nC\n");
  write("fixed.txt", precious);
  ASSERT_EQ(mkfifo(path("t.fifo").c_str(), 0600), 0);
  std::thread translator([this] {
    int fd = open(path("t.fifo").c_str(), O_WRONLY);  // waits for the run to open it
    if (fd < 0) return;
    if (::write(fd, "a\nb\n", 4) != 4) std::abort();
    for (int tries = 0; temporary_files().empty() && tries < 3000; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::filesystem::remove(path("fixed.txt"));
    std::filesystem::create_directory(path("fixed.txt"));
    if (::write(fd, "c\n", 2) != 2) std::abort();  // the last pair: the run goes on to the rename
    close(fd);
  });
  RunResult result = run({"o.txt", "t.fifo"});
  translator.join();
  EXPECT_EQ(result.out, banner("o.txt", "t.fifo") + console("\nError creating fixed.txt.\n"));
  EXPECT_EQ(result.err, cannot("fixed.txt", "create", "Is a directory"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read("fixed.txt"), "<folder>");
  EXPECT_TRUE(temporary_files().empty());
}

// After a failure only failure lines follow: no report of a run whose
// fixed.txt was not written, though the translation ran out.
TEST_F(LinemendRun, AfterAFailedWriteOnlyFailuresAreSaid) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\nB\nC\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  RunOptions options;
  options.file_size_limit = 50;
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(writing_error),
             cannot("fixed.txt", "write", "File too large"), 1, precious);
}

// The new file's bytes that cannot be flushed to the disk are a write error:
// the old fixed.txt stays.
TEST_F(LinemendRun, ANewFileThatCannotBeFlushedIsAWriteError) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  RunOptions options = failing_reads("/none", 0);
  options.environment.push_back("FAIL_FSYNC=1");
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(writing_error),
             cannot("fixed.txt", "write", "Input/output error"), 1, precious);
}

// Two runs in one folder at once: each writes its own new file, and fixed.txt
// ends as one run's whole output, never a mix.
TEST_F(NumberedInputs, TwoRunsAtOnceLeaveOneWholeFixedTxt) {
  write_inputs(150000);
  write("o2.txt", numbered_lines("second original", 150000));
  write("t2.txt", numbered_lines("second translation", 150000));
  const std::string first = model_fixed_file(original_, translation_);
  const std::string second = model_fixed_file(read("o2.txt"), read("t2.txt"));
  for (int round = 0; round < 3; ++round) {
    RunResult results[2];
    std::thread other([&] { results[1] = run({"o2.txt", "t2.txt"}); });
    results[0] = run({"o.txt", "t.txt"});
    other.join();
    EXPECT_EQ(results[0].status, 0) << results[0].err;
    EXPECT_EQ(results[1].status, 0) << results[1].err;
    std::string fixed_now = fixed();
    EXPECT_TRUE(fixed_now == first || fixed_now == second)
        << "round " << round << ": " << fixed_now.size() << " bytes";
    EXPECT_TRUE(temporary_files().empty());
  }
}

// The earlier fixed.txt read as an input through a pipe is still whole while
// it is read: the new one takes its place only at the end.
TEST_F(NumberedInputs, TheEarlierFixedTxtCanBeAnInputThroughAPipe) {
  SKIP_UNLESS_NATIVE();
  write_inputs(100000);
  std::string earlier = model_fixed_file(original_, translation_);
  write("fixed.txt", earlier);
  RunResult result =
      run_command({"bash", "-c", "exec \"$0\" <(cat fixed.txt) t.txt", LINEMEND_DEFAULT_BINARY}, dir_.root);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(fixed() == model_fixed_file(earlier, translation_)) << fixed().size() << " bytes";
}

// What stands at fixed.txt's name is replaced as a name: a FIFO (which no
// longer hangs the run), a link to nothing, a link to another folder's file
// (which keeps its bytes).
TEST_F(LinemendRun, WhatStandsAtFixedTxtIsReplacedAsAName) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  std::filesystem::create_directory(path("elsewhere"));
  const char* cases[] = {"a fifo", "a dangling link", "a link to another folder's file"};
  for (const std::string c : cases) {
    SCOPED_TRACE(c);
    std::filesystem::remove(path("fixed.txt"));
    write("elsewhere/theirs.txt", "their bytes\n");
    if (c == "a fifo") {
      ASSERT_EQ(mkfifo(path("fixed.txt").c_str(), 0644), 0);
    }
    if (c == "a dangling link") std::filesystem::create_symlink("nowhere/at/all", path("fixed.txt"));
    if (c == "a link to another folder's file")
      std::filesystem::create_symlink("elsewhere/theirs.txt", path("fixed.txt"));
    expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), "", 0,
               fixed_header + "A\na\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path("fixed.txt"))));
    EXPECT_EQ(read("elsewhere/theirs.txt"), "their bytes\n");
  }
}

// As root, a fixed.txt that replaces another keeps that one's owner and
// group (its setuid and setgid bits are not kept).
TEST_F(LinemendRun, RootKeepsTheOwnerAndGroupOfTheFileReplaced) {
  SKIP_UNLESS_NATIVE();
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  write("fixed.txt", precious);
  ASSERT_EQ(chown(path("fixed.txt").c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(path("fixed.txt").c_str(), 06640), 0);
  expect_run(run({"o.txt", "t.txt"}), banner("o.txt", "t.txt") + console(done_message), "", 0,
             fixed_header + "A\na\n");
  struct stat info;
  ASSERT_EQ(stat(path("fixed.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// An output name as long as a folder's entry may be: the new file's name is
// cut short before its suffix, between characters, and the run completes.
TEST_F(LinemendRun, AnOutputNameOfUpTo255BytesIsWritten) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  std::filesystem::create_directory(path("out"));
  for (std::size_t length : {238, 239, 240, 250, 255}) {
    for (const std::string letter : {"x", "\xc3\xa9"}) {  // one byte, and a character of two
      std::string name = "out/";
      while (name.size() + letter.size() <= 4 + length) name += letter;
      SCOPED_TRACE(std::to_string(name.size() - 4) + " bytes of " + testing::PrintToString(letter));
      write(name, precious);
      expect_run(run({"-o", name, "o.txt", "t.txt"}), banner("o.txt", "t.txt", name) + console(done_message), "",
                 0, "<missing>");
      EXPECT_EQ(read(name), fixed_header + "A\na\n");
      std::filesystem::remove(path(name));
    }
  }
}

// -o DIR/NAME: the new file is made in DIR, beside NAME (a folder on another
// file system shows it: a rename cannot cross), and DIR is the folder
// flushed after the rename.
TEST_F(LinemendRun, AnOutputInAnotherFolderIsMadeAndFlushedThere) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  TempDir elsewhere;  // under /dev/shm where it is another file system
  std::string folder = std::filesystem::exists("/dev/shm") ? "/dev/shm" : elsewhere.root;
  std::string out = folder + "/linemend-test-" + std::to_string(getpid()) + "-" + test_name(dir_.root);
  std::filesystem::create_directory(out);
  struct Remove {
    std::string at;
    ~Remove() { std::filesystem::remove_all(at); }
  } remove{out};
  RunOptions options = failing_reads("/none", 0);
  options.environment.push_back("FSYNC_LOG=" + path("fsync.log"));
  expect_run(run({"-o", out + "/de.txt", "o.txt", "t.txt"}, options),
             banner("o.txt", "t.txt", out + "/de.txt") + console(done_message), "", 0, "<missing>");
  EXPECT_EQ(read_test_file(out + "/de.txt"), fixed_header + "A\na\n");
  char real[PATH_MAX];
  ASSERT_NE(realpath(out.c_str(), real), nullptr);
  EXPECT_EQ(read("fsync.log"), std::string(real) + "\n");
  // The current folder when no folder is given.
  std::filesystem::remove(path("fsync.log"));
  expect_run(run({"o.txt", "t.txt"}, options), banner("o.txt", "t.txt") + console(done_message), "", 0,
             fixed_header + "A\na\n");
  ASSERT_NE(realpath(dir_.root.c_str(), real), nullptr);
  EXPECT_EQ(read("fsync.log"), std::string(real) + "\n");
}

// A new fixed.txt gets 0666 less the umask; one that replaces another keeps
// that one's permission bits.
TEST_F(LinemendRun, FixedTxtHasTheUsualModeOrKeepsTheEarlierOne) {
  SKIP_UNLESS_NATIVE();
  write("o.txt", "A\n");
  write("t.txt", "a\n");
  const struct {
    const char* name;
    int umask_bits;
    int earlier_mode;  // -1: no fixed.txt before
    unsigned expected;
  } cases[] = {
      {"umask 022", 022, -1, 0644},
      {"umask 0", 0, -1, 0666},
      {"an earlier 0600 file, umask 022", 022, 0600, 0600},
      {"an earlier 0664 file, umask 077", 077, 0664, 0664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("fixed.txt"));
    if (c.earlier_mode >= 0) {
      write("fixed.txt", precious);
      ASSERT_EQ(chmod(path("fixed.txt").c_str(), static_cast<mode_t>(c.earlier_mode)), 0);
    }
    RunOptions options;
    options.umask = c.umask_bits;
    EXPECT_EQ(run({"o.txt", "t.txt"}, options).status, 0);
    struct stat info;
    ASSERT_EQ(stat(path("fixed.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected);
  }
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
             banner("original.fifo", "translation.fifo") + console(done_message), "", 0,
             fixed_header + "A\na\nB\nb\nC\nc\n");
}

// A leftover side that is a pipe which never ends is not read further: the
// run ends, saying what it knows.
TEST_F(LinemendRun, APipeThatNeverEndsIsNotReadOn) {
  SKIP_UNLESS_NATIVE();
  write("t.txt", "a\n");
  write("o.txt", "A\n");
  // The writers pause long after their texts: the pipes stay open.
  FifoWriter original(path("original.fifo"), {{"A\nB\nC\n"}}, 2000);
  expect_run(
      run({"original.fifo", "t.txt"}), banner("original.fifo", "t.txt") + console(done_message),
      "original.fifo:2: warning: the translation ran out after 1 pair; the original's texts from "
      "this line on are not in fixed.txt\n",
      0, fixed_header + "A\na\n");
  FifoWriter translation(path("translation.fifo"), {{"a\nb\nc\n"}}, 2000);
  expect_run(run({"o.txt", "translation.fifo"}), banner("o.txt", "translation.fifo") + console(done_message),
             "", 0, fixed_header + "A\na\n");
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

// Every line on standard error is in a form editors jump to: FILE:LINE:
// first for a located line, the program's name first for another.
void expect_gnu_form(const std::string& err) {
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    std::string line = err.substr(at, end - at);
    bool kind = line.find(": warning: ") != std::string::npos || line.find(": note: ") != std::string::npos;
    bool located = line.starts_with("o.bin:") || line.starts_with("t.bin:");
    EXPECT_TRUE(kind && (located || line.starts_with("linemend: "))) << line;
    at = end == std::string::npos ? err.size() : end + 1;
  }
}

TEST_F(LinemendRun, RandomBytesPairAsTheModelSays) {
  // Uniform bytes hold a Ctrl-Z every 256 bytes on average, so most inputs
  // here are drawn from an alphabet rich in line ends, slashes and CRs.
  std::mt19937 random(20261222);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string inputs[2];
    for (std::string& input : inputs) input = random_bytes(random, 200000, round == 0 ? "" : line_end_alphabet);
    write("o.bin", inputs[0]);
    write("t.bin", inputs[1]);
    RunResult result = run({"o.bin", "t.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner("o.bin", "t.bin") + console(done_message));
    EXPECT_EQ(result.err.find("UTF-16"), std::string::npos) << "random bytes are no UTF-16";
    expect_gnu_form(result.err);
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
