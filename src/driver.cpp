// The run, in order: arguments, both inputs opened, a check that standard
// output is none of the run's files, banner and notice, checks that fixed.txt
// is not an input and that neither input is UTF-16, fixed.txt created, the
// pairs, closing.
#include "driver.h"

#include <string_view>
#include <utility>

#include "fixed_file.h"
#include "line_source.h"
#include "platform.h"

namespace linemend {

namespace {

// Prints the messages and flushes them; a console that cannot be written to
// makes a completed run fail too.
int finish(int status, std::string_view message) {
  bool printed = write_console(message);
  if (!flush_console() || !printed) return status == exit_done ? exit_failed : status;
  return status;
}

// Closes both inputs; false when either close reports an error.
bool close_inputs(LineSource& original, LineSource& translation) {
  bool original_closed = close(original);
  bool translation_closed = close(translation);
  return original_closed && translation_closed;
}

// Whether standard output is an input or an existing fixed.txt, under any
// name: every byte printed would then land in that file.
bool console_is_a_run_file(const LineSource& original, const LineSource& translation) {
  FileHandle out = standard_output();
  return is_disk_file(out) && (is_same_file(out, original.file) || is_same_file(out, translation.file) ||
                               is_same_file(out, fixed_file_name));
}

}  // namespace

int run_driver(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) return finish(exit_usage, "Syntax: LINEMEND original.txt translation.txt\n");
  const std::string& original_path = arguments[1];
  const std::string& translation_path = arguments[2];

  LineSource original, translation;
  bool original_open = open(original, original_path);
  bool translation_open = open(translation, translation_path);  // tried even if the first failed
  if (!original_open || !translation_open) {
    close_inputs(original, translation);
    return finish(exit_failed, "Error opening input files.");
  }
  if (console_is_a_run_file(original, translation)) {  // the one message that goes to standard error
    close_inputs(original, translation);
    write_console_error("Error: the console output is redirected to fixed.txt or an input file.\n");
    return exit_failed;
  }

  std::string banner = "Generating fixed.txt from original '";
  banner += original_path;
  banner += "' and bad translation '";
  banner += translation_path;
  banner += "'\nLines are paired by position only and the result is not verified,\n";
  banner += "but it's worth a try.";
  // Shown now, before the pairing, which may take a while.
  bool printed = write_console(banner) && flush_console();

  if (is_same_file(original.file, fixed_file_name) || is_same_file(translation.file, fixed_file_name)) {
    close_inputs(original, translation);
    return finish(exit_failed, "\nError: fixed.txt is one of the input files.\n");
  }
  // Its lines would be pairs of bytes, every other one a NUL: refused, not
  // mangled. The original is named when both are.
  for (auto [source, path] : {std::pair{&original, &original_path}, {&translation, &translation_path}}) {
    if (starts_as_utf16(*source)) {
      close_inputs(original, translation);
      return finish(exit_failed,
                    "\nError: '" + *path + "' is UTF-16 text. Save it as UTF-8 or ANSI and run again.\n");
    }
  }
  FixedFileWriter writer;
  if (!create_fixed_file(writer)) {
    close_inputs(original, translation);
    return finish(exit_failed, "\nError creating fixed.txt.\n");
  }
  write_header(writer);
  pair_lines(original, translation, writer);
  bool written = close(writer);
  bool read_ok = !original.read_failed && !translation.read_failed;
  read_ok = close_inputs(original, translation) && read_ok;

  if (!written) return finish(exit_failed, "\nError writing fixed.txt.\n");
  if (!read_ok) return finish(exit_failed, "\nError reading input files.\n");
  return finish(printed ? exit_done : exit_failed, "Done. No guarantees.\n");
}

}  // namespace linemend
