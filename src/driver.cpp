// The run, in order: a check that neither console stream is one of the run's
// files, the arguments (help, version, usage), both inputs opened, banner and
// notice, checks that fixed.txt is not an input and that neither input is
// UTF-16 or UTF-32, the new fixed.txt created, the pairs, reading on to
// count what is left, fixed.txt put in place, closing, the closing message,
// then the report on standard error.
#include "driver.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "console.h"
#include "diagnostics.h"
#include "fixed_file.h"
#include "line_source.h"
#include "pair_report.h"
#include "pairing.h"
#include "platform.h"

namespace linemend {

namespace {

constexpr std::string_view usage_line = "Syntax: LINEMEND original.txt translation.txt\n";
constexpr std::string_view redirected_message =
    "Error: the console output is redirected to fixed.txt or an input file.\n";

constexpr std::string_view help_text =
    "\n"
    "linemend pairs the texts of a translation with those of its original, by\n"
    "position, and writes fixed.txt in the current folder: a header line, then\n"
    "each original line followed by the translation line at the same position.\n"
    "Lines that begin with '/', a tab or another control byte, and empty lines,\n"
    "are passed over in both files; an original line beginning \"!!!\" ends the\n"
    "work after its own pair. Both files are read as Windows reads a text file.\n"
    "\n"
    "fixed.txt is replaced whole once the pairs are written; after an error,\n"
    "or Ctrl-C, it is left as it was. Lines on standard error name the file\n"
    "and the system's reason for each failure, and, after a completed run,\n"
    "where the pairs look shifted (a text missing, doubled, joined or split)\n"
    "and what one file has left when the other ends.\n"
    "\n"
    "  -h, --help   show this help\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 when the run completed, 1 after an error or when the\n"
    "messages could not be written, 2 after the Syntax line. More in the\n"
    "manual page (man linemend), or in README.txt beside linemend.exe.\n";

// How a run that opened its inputs ended.
struct Ending {
  int status = exit_failed;
  bool fixed_written = false;  // fixed.txt holds this run's pairs
};

// Whether `stream` is a file on disk or a FIFO that is one of the run's files: an
// existing fixed.txt, or a file the first two arguments name (whether or not
// it can be opened), under any name or link.
bool is_run_file(FileHandle stream, const std::vector<std::string>& arguments) {
  if (!is_named_file(stream)) return false;
  if (is_same_file(stream, fixed_file_name)) return true;
  for (std::size_t i = 1; i < arguments.size() && i <= 2; ++i)
    if (is_same_file(stream, arguments[i])) return true;
  return false;
}

// Closes both inputs.
void close_inputs(LineSource& original, LineSource& translation) {
  close(original);
  close(translation);
}

// The line on standard error of each input that failed to be read.
void report_read_errors(Console& console, const std::string& original_path, SystemError original_error,
                        const std::string& translation_path, SystemError translation_error) {
  if (original_error != no_error)
    print_error_line(console, failure_line(original_path, "read", original_error));
  if (translation_error != no_error)
    print_error_line(console, failure_line(translation_path, "read", translation_error));
}

// The report of a completed run, in order: encoding warnings, the places
// where the pairs look shifted (left out when an input looks like UTF-16:
// they would be noise), then what one side has left.
void print_report(Console& console, const std::string& original_path, const std::string& translation_path,
                  bool original_utf16, bool translation_utf16, const PairReport& report,
                  const PairingOutcome& outcome, const std::optional<Leftover>& leftover) {
  if (original_utf16) print_error_line(console, unmarked_utf16_line(original_path));
  if (translation_utf16) print_error_line(console, unmarked_utf16_line(translation_path));
  if (!original_utf16 && !translation_utf16) {
    for (std::size_t i = 0; i < report.finding_count; ++i) {
      const Finding& finding = report.findings[i];
      if (finding.kind == FindingKind::aligned_again) {
        print_error_line(console, aligned_again_line(translation_path, finding.translation_line));
        continue;
      }
      print_error_line(console, shift_line(translation_path, finding.translation_line, original_path,
                                           finding.original_line));
      if (finding.note)
        print_error_line(console,
                         passed_over_line(finding.lost_on_original ? original_path : translation_path,
                                          finding.note->number, finding.note->first));
    }
    if (report.shifts_found > most_shift_findings)
      print_error_line(console,
                       more_shifts_line(translation_path, report.shifts_found - most_shift_findings));
  }
  if (!leftover) return;
  if (!leftover->original) {
    print_error_line(
        console, original_ended_line(translation_path, leftover->first_line, outcome.pairs, leftover->texts));
  } else if (leftover->counted) {
    print_error_line(console, translation_ran_out_line(original_path, leftover->first_line, outcome.pairs,
                                                       leftover->texts));
  } else {
    print_error_line(console,
                     translation_ran_out_uncounted_line(original_path, leftover->first_line, outcome.pairs));
  }
}

// Creates fixed.txt from the two open inputs, after the banner.
Ending pair_into_fixed_file(Console& console, const std::string& original_path, LineSource& original,
                            const std::string& translation_path, LineSource& translation) {
  if (is_same_file(original.file, fixed_file_name) || is_same_file(translation.file, fixed_file_name)) {
    print(console, "\nError: fixed.txt is one of the input files.\n");
    return Ending();
  }
  // Their lines would be pairs of bytes, every other one a NUL, or worse:
  // refused, not mangled. The original is named when both are.
  for (auto [source, path] : {std::pair{&original, &original_path}, {&translation, &translation_path}}) {
    ByteOrderMark mark = starting_mark(*source);
    if (mark == ByteOrderMark::utf16 || mark == ByteOrderMark::utf32) {
      print(console, "\nError: '" + *path + "' is " + (mark == ByteOrderMark::utf16 ? "UTF-16" : "UTF-32") +
                         " text. Save it as UTF-8 or ANSI and run again.\n");
      return Ending();
    }
  }
  // The report's memory is had before the new file exists, or not at all.
  PairReportPointer report = create_pair_report();
  FixedFileWriter writer;
  if (SystemError error = report ? create_fixed_file(writer) : error_out_of_memory; error != no_error) {
    print(console, "\nError creating fixed.txt.\n");
    print_error_line(console, failure_line(fixed_file_name, "create", error));
    return Ending();
  }
  write_header(writer);
  PairingOutcome outcome = pair_lines(original, translation, writer, *report);
  finish_report(*report);
  // Errors of the pairing itself; one in reading on to count changes nothing.
  SystemError original_error = original.error, translation_error = translation.error;
  std::optional<Leftover> leftover = count_leftover(original, translation, outcome);
  bool original_utf16 = reads_as_unmarked_utf16(original),
       translation_utf16 = reads_as_unmarked_utf16(translation);

  SystemError write_error = close(writer), put_error = no_error;
  if (write_error != no_error) {
    discard(writer);
  } else {
    put_error = put_in_place(writer);
  }
  // A close that fails counts as a read error of that input.
  SystemError original_closed = close(original), translation_closed = close(translation);
  if (original_error == no_error) original_error = original_closed;
  if (translation_error == no_error) translation_error = translation_closed;

  if (write_error != no_error || put_error != no_error) {
    print(console,
          write_error != no_error ? "\nError writing fixed.txt.\n" : "\nError creating fixed.txt.\n");
    print_error_line(console, write_error != no_error ? failure_line(fixed_file_name, "write", write_error)
                                                      : failure_line(fixed_file_name, "create", put_error));
    report_read_errors(console, original_path, original_error, translation_path, translation_error);
    return Ending();
  }
  if (original_error != no_error || translation_error != no_error) {
    print(console, "\nError reading input files.\n");
    report_read_errors(console, original_path, original_error, translation_path, translation_error);
    return Ending{exit_failed, true};
  }
  print(console, "Done. No guarantees.\n");
  flush(console);
  print_report(console, original_path, translation_path, original_utf16, translation_utf16, *report, outcome,
               leftover);
  return Ending{exit_done, true};
}

// Everything after the check of the console streams.
Ending run(Console& console, const std::vector<std::string>& arguments) {
  if (arguments.size() == 2 &&
      (arguments[1] == "--help" || arguments[1] == "-h" || is_system_help_option(arguments[1]))) {
    print(console, usage_line);
    print(console, help_text);
    return Ending{exit_done, false};
  }
  if (arguments.size() == 2 && arguments[1] == "--version") {
    print(console, "linemend " LINEMEND_VERSION "\n");
    return Ending{exit_done, false};
  }
  if (arguments.size() < 3) {
    print(console, usage_line);
    return Ending{exit_usage, false};
  }
  const std::string& original_path = arguments[1];
  const std::string& translation_path = arguments[2];

  LineSource original, translation;
  bool original_open = open(original, original_path);
  bool translation_open = open(translation, translation_path);  // tried even if the first failed
  if (!original_open || !translation_open) {
    print(console, "Error opening input files.");
    if (!original_open) print_error_line(console, failure_line(original_path, "open", original.error));
    if (!translation_open)
      print_error_line(console, failure_line(translation_path, "open", translation.error));
    close_inputs(original, translation);
    return Ending();
  }

  print(console, "Generating fixed.txt from original '" + original_path + "' and bad translation '" +
                     translation_path +
                     "'\nLines are paired by position only and the result is not verified,\n" +
                     "but it's worth a try.");
  flush(console);  // shown now, before the pairing, which may take a while
  Ending ending = pair_into_fixed_file(console, original_path, original, translation_path, translation);
  close_inputs(original, translation);
  return ending;
}

}  // namespace

int run_driver(const std::vector<std::string>& arguments) {
  Console console = open_console();
  // Every byte printed on a stream that is one of the run's files would land
  // in that file: nothing goes there, and the message goes to the other.
  bool output_is_run_file = is_run_file(standard_output(), arguments);
  bool error_is_run_file = is_run_file(standard_error(), arguments);
  if (output_is_run_file) {
    if (!error_is_run_file) write_console_error(redirected_message);
    return exit_failed;
  }
  if (error_is_run_file) {
    print(console, redirected_message);
    flush(console);
    return exit_failed;
  }

  Ending ending = run(console, arguments);
  end_output(console);
  wait_before_closing(console, console_facts(),
                      ending.fixed_written ? full_path(fixed_file_name) : std::string());
  return exit_status(console, ending.status);
}

}  // namespace linemend
