// Console: standard output and standard error as the run writes them. It
// keeps a terminal's prompt off the end of a message that has no line break,
// remembers whether standard output failed, and decides whether a console
// window Windows made for the run alone waits for Enter before it closes.
#ifndef LINEMEND_CONSOLE_H_
#define LINEMEND_CONSOLE_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace linemend {

// The calls the console writes through: the platform's, or a test's.
struct ConsoleStreams {
  bool (*write_output)(std::string_view text) = write_console;
  bool (*flush_output)() = flush_console;
  bool (*write_error)(std::string_view text) = write_console_error;
  SystemError (*output_error)() = console_output_error;  // why the last failed write of standard output failed
};

struct Console {
  ConsoleStreams streams;
  bool output_is_terminal = false;   // a terminal or console, where the prompt follows the last byte
  bool errors_join_output = false;   // standard error is the same pipe or file (2>&1)
  bool at_line_start = true;        // the last byte printed on standard output ended a line
  bool output_failed = false;       // a write or flush of standard output failed
  SystemError output_error = no_error;  // the system's error of the first that did
};

// The run's console, on the platform's streams.
Console open_console();

// Prints `text` on standard output.
void print(Console& console, std::string_view text);

// Flushes standard output, so that what was printed shows now.
void flush(Console& console);

// Writes one line on standard error, after ending the line a message left
// open where the two streams meet (a terminal, or one pipe or file); a
// failure there changes nothing else.
void print_error_line(Console& console, std::string_view line);

// Ends a terminal's line that a message left open, and flushes; called last.
void end_output(Console& console);

// The exit status for a run that ended with `status`: a completed run whose
// standard output could not be written fails.
int exit_status(const Console& console, int status);

// Whether the console window closes when the run ends with nobody there to
// read it: Windows made it for this program alone (a double-click, a drop of
// files), all three standard streams are on it, and LINEMEND_NO_WAIT is not
// set.
bool console_closes_unread(const ConsoleFacts& facts);

// When the console closes unread: says where the fixed file `written` went
// (when `written_to`, its full path, is not empty) and waits for Enter through
// `wait` (the platform's wait_for_enter); a wait that fails ends at once.
void wait_before_closing(Console& console, const ConsoleFacts& facts, const std::string& written,
                         const std::string& written_to, bool (*wait)() = wait_for_enter);

}  // namespace linemend

#endif  // LINEMEND_CONSOLE_H_
