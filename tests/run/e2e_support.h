// Running the built linemend in a folder of its own, for the end-to-end tests.
// Settings, from the environment:
//   LINEMEND_BINARY        the program to test (default: the one just built)
//   LINEMEND_RUNNER        a command to run it through, such as "wine"
//   LINEMEND_CONSOLE_CRLF  "1" when its console line end is CR LF
#ifndef LINEMEND_E2E_SUPPORT_H_
#define LINEMEND_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

// The console line end of the program under test applied to `text`.
std::string console(const std::string& text);

// What a completed run prints before its last message.
std::string banner(const std::string& original, const std::string& translation,
                   const std::string& output = "fixed.txt");

extern const std::string usage_message;
extern const std::string done_message;

// The system's words for an error as the program under test says them, from
// the POSIX words: a Windows build (under wine) has its own.
std::string system_reason(const std::string& posix_words);

// The standard-error line of a failure: "linemend: FILE: cannot ACTION: REASON".
std::string cannot(const std::string& file, const std::string& action, const std::string& posix_words);

// Whether the program under test runs through a runner (another platform's build).
bool runs_through_runner();

// Whether the program under test is a Windows build (its console line end is CR LF).
bool testing_windows_build();

// Skip a test that needs Linux itself, or one that only a Windows build passes.
#define SKIP_UNLESS_NATIVE() \
  if (runs_through_runner()) GTEST_SKIP() << "needs the native build"
#define SKIP_UNLESS_WINDOWS() \
  if (!testing_windows_build()) GTEST_SKIP() << "needs a Windows build"

// A fresh folder in which to run linemend; fixed.txt is created there.
class LinemendRun : public testing::Test {
 protected:
  // Runs linemend with `arguments` in the folder.
  RunResult run(const std::vector<std::string>& arguments, const RunOptions& options = {});
  // Writes o.txt and t.txt and runs linemend on them.
  RunResult run_on(const std::string& original, const std::string& translation) {
    write("o.txt", original);
    write("t.txt", translation);
    return run({"o.txt", "t.txt"});
  }
  // `name` inside the folder.
  std::string path(const std::string& name) const { return dir_.path(name); }
  void write(const std::string& name, const std::string& bytes) { write_test_file(path(name), bytes); }
  std::string read(const std::string& name) const { return read_test_file(path(name)); }
  // fixed.txt's bytes.
  std::string fixed() const { return read("fixed.txt"); }
  // Expects the run to have printed `out` and `err`, to have ended with
  // `status`, and fixed.txt to hold `fixed_bytes`.
  void expect_run(const RunResult& result, const std::string& out, const std::string& err, int status,
                  const std::string& fixed_bytes) const;
  // The names in the folder that are new fixed.txt files of a run.
  std::vector<std::string> temporary_files() const;

  TempDir dir_;
};

// A translation as a translator keeps it: the messages one a line, CR LF,
// with comments and empty lines at other places in the two files, and the
// line each text is on.
struct TranslationFiles {
  std::vector<std::string> original, translation;  // the texts, in order
  std::string original_bytes, translation_bytes;
  std::vector<std::size_t> original_lines, translation_lines;  // text k's line
};

// The two files of `original` and `translation` laid out so.
TranslationFiles translation_files(const std::vector<std::string>& original,
                                   const std::vector<std::string>& translation);

// The originals of the message fixture, or its translations.
std::vector<std::string> message_texts(bool translations);

// A line of a report that names a place: the file, the line and the words.
struct ReportLine {
  std::string file;
  std::size_t line = 0;
  std::string words;
};

// The report's lines of `err`, each of which must name a place as an
// editor's jump list reads it (FILE:LINE: WORDS).
std::vector<ReportLine> report_lines(const std::string& err);

// The header every fixed.txt begins with.
extern const std::string fixed_header;

#endif  // LINEMEND_E2E_SUPPORT_H_
