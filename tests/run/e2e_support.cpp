/*
 * Builds the command line for the program under test from the environment, runs it in the test's
 * folder, and supplies the texts and input files that its results are compared with. Expected
 * console text goes through one line-end conversion, so the same expectations serve both kinds of
 * build. Input files are laid out along with the line number of each text, and a report is parsed
 * back into file, line and words, so a test can match the two.
 */
#include "run/e2e_support.h"

#include "message_pairs.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#ifndef LINEMEND_DEFAULT_BINARY
#error "LINEMEND_DEFAULT_BINARY must name the built linemend"
#endif

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

const std::string usage_message = "Syntax: LINEMEND original.txt translation.txt\n";
const std::string done_message = "Done. No guarantees.\n";
const std::string fixed_header = "// ZUV Fixed Translation file. Check that this works before distribion.\n";

bool testing_windows_build() { return setting("LINEMEND_CONSOLE_CRLF", "0") == "1"; }

std::string console(const std::string& text) {
  // Text must pass through here only once: "a\n" becomes "a\r\n", and a second pass would make it
  // "a\r\r\n". banner() and cannot() return text already converted, while the message constants
  // are still raw.
  if (!testing_windows_build()) return text;
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

std::string banner(const std::string& original, const std::string& translation, const std::string& output) {
  return console("Generating " + output + " from original '" + original + "' and bad translation '" + translation +
                 "'\nLines are paired by position only and the result is not verified,\n"
                 "but it's worth a try.");
}

bool runs_through_runner() { return !setting("LINEMEND_RUNNER", "").empty(); }

std::string system_reason(const std::string& posix_words) {
  // What wine's FormatMessageW says for the codes behind them.
  static const std::map<std::string, std::string> windows = {
      {"No such file or directory", "File not found"},
      {"Permission denied", "Access denied"},
      {"No space left on device", "Disk full"},
      {"Input/output error", "Not ready"},
  };
  if (!testing_windows_build()) return posix_words;
  auto found = windows.find(posix_words);
  // Words without an entry come back unchanged, so a new error needs a row here before a Windows
  // run can expect other words.
  return found == windows.end() ? posix_words : found->second;
}

std::string cannot(const std::string& file, const std::string& action, const std::string& posix_words) {
  return console("linemend: " + file + ": cannot " + action + ": " + system_reason(posix_words) + "\n");
}

RunResult LinemendRun::run(const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> command;
  std::istringstream runner(setting("LINEMEND_RUNNER", ""));
  // The runner setting is split at whitespace with no regard for quotes; the binary's path is
  // pushed whole, so it may contain spaces. With no runner set the loop adds nothing.
  for (std::string word; runner >> word;) command.push_back(word);
  command.push_back(setting("LINEMEND_BINARY", LINEMEND_DEFAULT_BINARY));
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunResult result = run_command(command, dir_.root, options);
  // Now and then wine fails to start a process at all, at once and without
  // a word. linemend never fails silently where both streams are captured,
  // so such a run is the runner's, and is made again (linemend did not
  // start: nothing in the folder changed).
  bool captured = options.stdout_path.empty() && options.stderr_path.empty() && !options.stderr_to_stdout &&
                  !options.stdout_reader_gone && !options.close_stdout && !options.close_stderr &&
                  options.memory_limit == 0 && options.file_size_limit == 0 && options.kill_signal == 0;
  // At most two repeats, three runs in all. A run with redirected or closed streams, a limit or a
  // kill signal is not repeated, since there silence can be the genuine result.
  for (int again = 0; again < 2 && runs_through_runner() && captured && result.status != 0 &&
                      result.out.empty() && result.err.empty();
       ++again)
    result = run_command(command, dir_.root, options);
  return result;
}

void LinemendRun::expect_run(const RunResult& result, const std::string& out, const std::string& err,
                             int status, const std::string& fixed_bytes) const {
  // These checks are non-fatal, so one bad run shows every mismatch together.
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(fixed(), fixed_bytes);
  EXPECT_TRUE(temporary_files().empty()) << "a new fixed.txt was left behind";
}

std::vector<std::string> LinemendRun::temporary_files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.root))
    if (entry.path().filename().string().starts_with("fixed.txt.linemend-"))
      names.push_back(entry.path().filename().string());
  return names;
}

namespace {

void lay_out(const std::vector<std::string>& texts, std::size_t comment_every, std::string& bytes,
             std::vector<std::size_t>& lines) {
  bytes = "// messages\r\n";
  std::size_t line = 1;
  lines.clear();
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k % comment_every == comment_every - 1) {
      bytes += "\r\n// next part\r\n";
      line += 2;
    }
    bytes += texts[k] + "\r\n";
    lines.push_back(++line);
  }
}

}  // namespace

TranslationFiles translation_files(const std::vector<std::string>& original,
                                   const std::vector<std::string>& translation) {
  TranslationFiles files{original, translation, "", "", {}, {}};
  lay_out(original, 25, files.original_bytes, files.original_lines);
  lay_out(translation, 40, files.translation_bytes, files.translation_lines);
  return files;
}

std::vector<std::string> message_texts(bool translations) {
  std::vector<std::string> texts;
  for (const auto& pair : linemend::test::message_pairs())
    texts.emplace_back(translations ? pair.translation : pair.original);
  return texts;
}

std::vector<ReportLine> report_lines(const std::string& err) {
  std::vector<ReportLine> lines;
  std::size_t from = 0;
  // Only text ended by a newline is examined; a last piece without one is left out.
  for (std::size_t end; (end = err.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = err.substr(from, end - from);
    if (line.ends_with('\r')) line.pop_back();
    // FILE:LINE: WORDS, as an editor's jump list reads it
    std::size_t colon = line.find(':');
    // For "o.txt:12: words" colon is 5 and digits_end 8, so the number is "12" and the words start
    // at 10. Without a colon npos is carried on, and the test below stops before compare() could
    // throw on it.
    std::size_t digits_end = colon == std::string::npos ? colon : line.find_first_not_of("0123456789", colon + 1);
    if (line.starts_with("linemend:") || digits_end == std::string::npos || digits_end == colon + 1 ||
        line.compare(digits_end, 2, ": ") != 0) {
      ADD_FAILURE() << "not a report line: " << line;
      continue;
    }
    lines.push_back(ReportLine{line.substr(0, colon), std::stoul(line.substr(colon + 1, digits_end - colon - 1)),
                               line.substr(digits_end + 2)});
  }
  return lines;
}

