// The run's console output.
#include "run/console.h"

namespace linemend {

Console open_console() {
  Console console;
  console.output_is_terminal = output_is_terminal();
  console.errors_join_output = is_same_file(standard_output(), standard_error());
  return console;
}

namespace {

// Remembers that standard output failed, and the first reason.
void note_output_failure(Console& console) {
  if (!console.output_failed) console.output_error = console.streams.output_error();
  console.output_failed = true;
}

}  // namespace

void print(Console& console, std::string_view text) {
  if (text.empty()) return;
  if (!console.streams.write_output(text)) note_output_failure(console);
  console.at_line_start = text.back() == '\n';
}

void flush(Console& console) {
  if (!console.streams.flush_output()) note_output_failure(console);
}

namespace {

// A terminal whose last line has no line break gets one, so that what comes
// next, a line on standard error or the shell's prompt, starts a line.
void end_open_line(Console& console) {
  if (console.output_is_terminal && !console.at_line_start) print(console, "\n");
  flush(console);
}

}  // namespace

void print_error_line(Console& console, std::string_view line) {
  if (console.errors_join_output && !console.at_line_start) print(console, "\n");
  end_open_line(console);
  console.streams.write_error(std::string(line) + "\n");
}

void end_output(Console& console) { end_open_line(console); }

int exit_status(const Console& console, int status) {
  return console.output_failed && status == 0 ? 1 : status;
}

bool console_closes_unread(const ConsoleFacts& facts) {
  return facts.processes == 1 && facts.streams_on_console && !facts.no_wait_asked;
}

void wait_before_closing(Console& console, const ConsoleFacts& facts, const std::string& written,
                         const std::string& written_to, bool (*wait)()) {
  if (!console_closes_unread(facts)) return;
  end_open_line(console);
  if (!written_to.empty()) print(console, written + " was written to " + written_to + "\n");
  print(console, "Press Enter to close this window.");
  flush(console);
  wait();
}

}  // namespace linemend
