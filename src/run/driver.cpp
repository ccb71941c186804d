// The run, in order: the arguments read, a check that neither console stream
// is one of the run's files, help, version or usage, both inputs opened,
// banner and notice, checks that the fixed file is not an input and that
// neither input is UTF-16 or UTF-32, the new fixed file created, the pairs,
// reading on to count what is left, the fixed file put in place, closing,
// the closing message, then the report on standard error. A --check run does
// the same but writes, names and checks no fixed file, and says everything
// on standard error.
#include "run/driver.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "pair/mending.h"
#include "pair/pairing.h"
#include "platform/platform.h"
#include "read/line_source.h"
#include "report/pair_report.h"
#include "run/arguments.h"
#include "run/console.h"
#include "run/diagnostics.h"
#include "write/fixed_file.h"

namespace linemend {

namespace {

constexpr std::string_view usage_line = "Syntax: LINEMEND original.txt translation.txt\n";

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
    "Options go before the two files:\n"
    "  --check            read both files and report as a run would, but write\n"
    "                     nothing and print nothing on standard output\n"
    "  --mend             put the shifted pairs right in the fixed file, marking\n"
    "                     every change with a comment line \"// linemend: ...\"\n"
    "                     (both files are read twice)\n"
    "  -o FILE, --output FILE, --output=FILE\n"
    "                     write FILE instead of fixed.txt\n"
    "  --                 the options end: what follows are the two files\n"
    "Any other argument that begins with -- is an error, until a --.\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 when the run completed, 1 after an error or when the\n"
    "messages could not be written, 2 after the Syntax line, 3 after --check\n"
    "when the report holds a warning. More in the manual page (man linemend),\n"
    "or in README.txt beside linemend.exe.\n";

// How a run that opened its inputs ended.
struct Ending {
  int status = exit_failed;
  bool fixed_written = false;  // the fixed file holds this run's pairs
};

// The message for a console stream that is one of the run's files.
std::string redirected_message(const Arguments& arguments) {
  if (arguments.request == Request::check)
    return program_line("error: the console output is redirected to an input file") + "\n";
  return "Error: the console output is redirected to " + arguments.output + " or an input file.\n";
}

// Whether `stream` is a file on disk or a FIFO that is one of the run's
// files (whether or not it can be opened), under any name or link.
bool is_run_file(FileHandle stream, const Arguments& arguments) {
  if (!is_named_file(stream)) return false;
  return std::any_of(arguments.run_files.begin(), arguments.run_files.end(),
                     [stream](const std::string& path) { return is_same_file(stream, path); });
}

// Closes both inputs.
void close_inputs(LineSource& original, LineSource& translation) {
  close(original);
  close(translation);
}

// Closes `source`; a close that fails counts as a read error of that input,
// in `error`, where it had none.
void close_counting(LineSource& source, SystemError& error) {
  SystemError closed = close(source);
  if (error == no_error) error = closed;
}

// The line on standard error of each input that failed to be read.
void report_read_errors(Console& console, const Arguments& arguments, SystemError original_error,
                        SystemError translation_error) {
  if (original_error != no_error)
    print_error_line(console, failure_line(arguments.original, "read", original_error));
  if (translation_error != no_error)
    print_error_line(console, failure_line(arguments.translation, "read", translation_error));
}

// The fixed file the count lines name: none for --check, which writes none
// (its count lines say "not paired").
std::string counted_into(const Arguments& arguments) {
  return arguments.request == Request::check ? std::string() : arguments.output;
}

// The report of a completed run, in order: a warning for each input that
// looks like UTF-16 without a mark, the places where the pairs look shifted
// (left out after such a warning: they would be noise), then what one side
// has left. Whether it holds a warning.
bool print_report(Console& console, const Arguments& arguments, bool original_utf16, bool translation_utf16,
                  const PairReport& report, const PairingOutcome& outcome,
                  const std::optional<Leftover>& leftover) {
  const std::string &original_path = arguments.original, &translation_path = arguments.translation;
  bool warned = false;
  auto warn = [&](const std::string& line) {
    print_error_line(console, line);
    warned = true;
  };
  if (original_utf16) warn(unmarked_utf16_line(original_path));
  if (translation_utf16) warn(unmarked_utf16_line(translation_path));
  bool saved_well = !original_utf16 && !translation_utf16;
  if (saved_well && report.unrelated) warn(unrelated_line(translation_path));
  if (saved_well && !report.unrelated) {
    for (std::size_t i = 0; i < outcome.noted.count; ++i) {
      const Finding& finding = outcome.noted.findings[i];
      if (finding.kind == FindingKind::aligned_again) {
        print_error_line(console, aligned_again_line(translation_path, finding.translation_line));
        continue;
      }
      warn(shift_line(translation_path, finding.translation_line, original_path, finding.original_line));
      if (finding.unmatched) print_error_line(console, unmatched_line(translation_path, finding.translation_line));
      if (finding.direction != Direction::none) {
        // Where the evidence cannot single out one text, a line for each
        // that fits.
        int candidates = std::max(finding.candidate_count, 1);
        for (int n = 0; n < candidates; ++n)
          print_error_line(console,
                           direction_line(finding.direction, original_path, translation_path,
                                          n == 0 ? finding.direction_line : finding.candidate_lines[n], candidates));
      }
      if (finding.note)
        print_error_line(console,
                         passed_over_line(finding.lost_on_original ? original_path : translation_path,
                                          finding.note->number, finding.note->first));
    }
    if (report.shifts_found > most_shift_findings)
      print_error_line(console,
                       more_shifts_line(translation_path, report.shifts_found - most_shift_findings));
  }
  if (!leftover) return warned;
  const std::string fixed = counted_into(arguments);
  if (!leftover->original) {
    warn(original_ended_line(translation_path, leftover->first_line, outcome.pairs, leftover->texts, fixed));
  } else if (leftover->counted) {
    warn(translation_ran_out_line(original_path, leftover->first_line, outcome.pairs, leftover->texts, fixed));
  } else {
    warn(translation_ran_out_uncounted_line(original_path, leftover->first_line, outcome.pairs, fixed));
  }
  return warned;
}

// The plan of a mending run: the report's findings, where the report says
// them (none for files that do not belong together or look like UTF-16),
// and what the end of the first pass calls for; ending where the first pass
// did after a read error.
MendPlan mend_plan(const PairReport& report, const PairingOutcome& outcome, const std::optional<Leftover>& leftover,
                   bool wide_warning) {
  MendPlan plan;
  if (!wide_warning && !report.unrelated) {
    plan = plan_mending(outcome.noted, report.shifts_found);
    if (leftover && leftover->counted) plan_tail(plan, outcome.pairs, leftover->original, leftover->texts);
  }
  if (outcome.end == PairingEnd::read_failed) plan.most_originals = outcome.pairs;
  return plan;
}

// What the second pass of a mending run did, and the errors of its reads.
struct MendedInputs {
  MendOutcome outcome;
  SystemError original_error = no_error, translation_error = no_error;
  const std::string* changed = nullptr;  // an input whose lines were not those of the first pass
};

// Whether `second` read other lines than `first` did, as far as both read:
// the whole file, or for the translation after an end marker, none to tell.
bool read_other_lines(const LineSource& first, const LineSource& second) {
  return at_end(first) && at_end(second) && first.digest != second.digest;
}

// The second pass of a mending run: both inputs opened again and paired into
// `writer` as `plan` says. `outcome` and `leftover` become what the output
// holds and lacks.
MendedInputs mend_inputs(const Arguments& arguments, FixedFileWriter& writer, const MendPlan& plan,
                         PairingOutcome& outcome, std::optional<Leftover>& leftover,
                         const LineSource& first_original, const LineSource& first_translation) {
  MendedInputs mended;
  LineSource original, translation;
  bool opened = open(original, arguments.original) && open(translation, arguments.translation);
  if (opened) {
    keep_digest(original);
    keep_digest(translation);
    write_header(writer);
    mended.outcome = mend_lines(original, translation, writer, plan);
    outcome.pairs = mended.outcome.pairs;
    outcome.end = mended.outcome.end;
    leftover = count_leftover(original, translation, outcome);
  }
  mended.original_error = original.error;
  mended.translation_error = translation.error;
  // A file saved again between the two passes: the plan is of other lines.
  if (mended.original_error == no_error && mended.translation_error == no_error) {
    if (read_other_lines(first_original, original)) {
      mended.changed = &arguments.original;
    } else if (read_other_lines(first_translation, translation)) {
      mended.changed = &arguments.translation;
    }
  }
  close_counting(original, mended.original_error);
  close_counting(translation, mended.translation_error);
  return mended;
}

// Pairs the two open inputs, after the banner, into a new fixed file, or for
// the report alone with --check.
Ending pair_inputs(Console& console, const Arguments& arguments, LineSource& original,
                   LineSource& translation) {
  bool checking = arguments.request == Request::check;
  const std::string& output = arguments.output;
  if (!checking && (is_same_file(original.file, output) || is_same_file(translation.file, output))) {
    print(console, "\nError: " + output + " is one of the input files.\n");
    return Ending();
  }
  // Their lines would be pairs of bytes, every other one a NUL, or worse:
  // refused, not mangled. The original is named when both are.
  for (auto [source, path] :
       {std::pair{&original, &arguments.original}, {&translation, &arguments.translation}}) {
    ByteOrderMark mark = starting_mark(*source);
    if (mark != ByteOrderMark::utf16 && mark != ByteOrderMark::utf32) continue;
    const char* encoding = mark == ByteOrderMark::utf16 ? "UTF-16" : "UTF-32";
    if (checking) {
      print_error_line(console, wide_text_line(*path, encoding));
    } else {
      print(console,
            "\nError: '" + *path + "' is " + encoding + " text. Save it as UTF-8 or ANSI and run again.\n");
    }
    return Ending();
  }
  // A mending run reads both inputs twice: a pipe or a device cannot be,
  // and a file must read the same both times.
  if (arguments.mend) {
    keep_digest(original);
    keep_digest(translation);
    for (auto [source, path] :
         {std::pair{&original, &arguments.original}, {&translation, &arguments.translation}}) {
      if (source->regular_file) continue;
      print(console, "\nError: '" + *path + "' is not a file on disk, which --mend needs to read twice.\n");
      return Ending();
    }
  }
  // The report's memory is had before the new file exists, or not at all.
  PairReportPointer report = create_pair_report();
  FixedFileWriter writer;
  SystemError create_error = report ? no_error : error_out_of_memory;
  if (!checking && create_error == no_error) create_error = create_fixed_file(writer, output);
  if (create_error != no_error) {
    if (!checking) print(console, "\nError creating " + output + ".\n");
    print_error_line(
        console, checking ? program_line("memory exhausted") : failure_line(output, "create", create_error));
    return Ending();
  }
  // A mending run pairs for the report first, and writes in a second pass.
  bool mending = arguments.mend;
  if (!checking && !mending) write_header(writer);
  PairingOutcome outcome = pair_lines(original, translation, checking || mending ? nullptr : &writer, *report);
  // A read that fails while reading on to count what is left is a read error
  // as any other: the pairs are all written, and the count says where it stopped.
  std::optional<Leftover> leftover = count_leftover(original, translation, outcome);
  SystemError original_error = original.error, translation_error = translation.error;
  KeptLine left_lines[align_band];
  finish_report(*report, texts_left(leftover, left_lines));
  note_findings(*report, outcome.noted, original, translation);
  bool original_utf16 = reads_as_unmarked_utf16(original), translation_utf16 = reads_as_unmarked_utf16(translation);
  // A file whose lines end with CR alone pairs as one long line: once its
  // whole data has been read, it is refused, and the new file goes. (One
  // that looks like UTF-16 has the warning for that instead.)
  const std::string* cr_alone = nullptr;
  if (original_error == no_error && translation_error == no_error) {
    if (!original_utf16 && has_cr_line_ends(original)) {
      cr_alone = &arguments.original;
    } else if (!translation_utf16 && has_cr_line_ends(translation)) {
      cr_alone = &arguments.translation;
    }
  }

  std::optional<MendedInputs> mended;
  if (mending && !cr_alone) {
    mended = mend_inputs(arguments, writer, mend_plan(*report, outcome, leftover, original_utf16 || translation_utf16),
                         outcome, leftover, original, translation);
    if (original_error == no_error) original_error = mended->original_error;
    if (translation_error == no_error) translation_error = mended->translation_error;
  }

  const std::string* changed = mended ? mended->changed : nullptr;
  SystemError write_error = no_error, put_error = no_error;
  if (!checking) {
    write_error = close(writer);
    if (write_error != no_error || cr_alone || changed) {
      discard(writer);
    } else {
      put_error = put_in_place(writer);
    }
  }
  close_counting(original, original_error);
  close_counting(translation, translation_error);

  if (write_error != no_error || put_error != no_error) {
    print(console, (write_error != no_error ? "\nError writing " : "\nError creating ") + output + ".\n");
    print_error_line(console, write_error != no_error ? failure_line(output, "write", write_error)
                                                      : failure_line(output, "create", put_error));
    report_read_errors(console, arguments, original_error, translation_error);
    return Ending();
  }
  if (original_error != no_error || translation_error != no_error) {
    if (!checking) print(console, "\nError reading input files.\n");
    report_read_errors(console, arguments, original_error, translation_error);
    if (leftover && leftover->count_failed)
      print_error_line(console, leftover_count_failed_line(
                                    leftover->original ? arguments.original : arguments.translation,
                                    leftover->original, leftover->first_line, outcome.pairs, leftover->texts,
                                    counted_into(arguments)));
    return Ending{exit_failed, !checking && !cr_alone};
  }
  if (changed) {
    print(console, "\nError: '" + *changed + "' changed while it was read. Run again once it is saved.\n");
    return Ending();
  }
  if (cr_alone) {
    if (checking) {
      print_error_line(console, cr_line_ends_line(*cr_alone));
    } else {
      print(console, "\nError: '" + *cr_alone +
                         "' has lines that end with CR alone. Save it with CR LF or LF line ends and run again.\n");
    }
    return Ending();
  }
  if (!checking) print(console, "Done. No guarantees.\n");
  flush(console);
  bool warned =
      print_report(console, arguments, original_utf16, translation_utf16, *report, outcome, leftover);
  if (mended) {
    const MendOutcome& mend = mended->outcome;
    if (mend.stopped_at != 0)
      print_error_line(console, mending_stopped_line(arguments.output, mend.stopped_at, most_mend_held_bytes));
    print_error_line(console, mend.first_mark != 0 ? mended_line(arguments.output, mend.first_mark, mend.slips, mend.checks)
                                             : nothing_mended_line(arguments.output));
  }
  return Ending{checking && warned ? exit_warned : exit_done, !checking};
}

// Everything after the check of the console streams.
Ending run(Console& console, const Arguments& arguments) {
  switch (arguments.request) {
    case Request::help:
      print(console, usage_line);
      print(console, help_text);
      return Ending{exit_done, false};
    case Request::version:
      print(console, "linemend " LINEMEND_VERSION "\n");
      return Ending{exit_done, false};
    case Request::usage:
      print(console, usage_line);
      if (!arguments.usage_error.empty()) print_error_line(console, program_line(arguments.usage_error));
      return Ending{exit_usage, false};
    case Request::pair:
    case Request::check:
      break;
  }
  bool checking = arguments.request == Request::check;
  if (arguments.ignored) print_error_line(console, ignored_arguments_line());

  LineSource original, translation;
  bool original_open = open(original, arguments.original);
  bool translation_open = open(translation, arguments.translation);  // tried even if the first failed
  if (!original_open || !translation_open) {
    if (!checking) print(console, "Error opening input files.");
    if (!original_open) print_error_line(console, failure_line(arguments.original, "open", original.error));
    if (!translation_open)
      print_error_line(console, failure_line(arguments.translation, "open", translation.error));
    close_inputs(original, translation);
    return Ending();
  }

  if (!checking) {
    print(console, "Generating " + arguments.output + " from original '" + arguments.original +
                       "' and bad translation '" + arguments.translation +
                       "'\nLines are paired by position only and the result is not verified,\n" +
                       "but it's worth a try.");
    flush(console);  // shown now, before the pairing, which may take a while
  }
  Ending ending = pair_inputs(console, arguments, original, translation);
  close_inputs(original, translation);
  return ending;
}

}  // namespace

int run_driver(const std::vector<std::string>& command_line) {
  Console console = open_console();
  Arguments arguments = parse_arguments(command_line);
  // Every byte printed on a stream that is one of the run's files would land
  // in that file: nothing goes there, and the message goes to the other.
  bool output_is_run_file = is_run_file(standard_output(), arguments);
  bool error_is_run_file = is_run_file(standard_error(), arguments);
  if (output_is_run_file) {
    if (!error_is_run_file) write_console_error(redirected_message(arguments));
    return exit_failed;
  }
  if (error_is_run_file) {
    print(console, redirected_message(arguments));
    flush(console);
    return exit_failed;
  }

  Ending ending = run(console, arguments);
  end_output(console);
  // Last, once everything meant for it has been printed there.
  if (console.output_failed)
    print_error_line(console, failure_line("standard output", "write", console.output_error));
  wait_before_closing(console, console_facts(), arguments.output,
                      ending.fixed_written ? full_path(arguments.output) : std::string());
  return exit_status(console, ending.status);
}

}  // namespace linemend
