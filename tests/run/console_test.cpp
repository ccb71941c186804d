// The console: a terminal's open line ended before standard error and at the
// end, the exit status when standard output fails, and the wait of a console
// window Windows made for the run alone. Driven through fake streams.
#include "run/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace linemend;

// What the fake streams received, in order, each tagged with its stream.
std::string written;
bool output_works = true;

bool fake_output(std::string_view text) {
  written += "[out]";
  written += text;
  return output_works;
}
bool fake_flush() { return output_works; }
bool fake_error(std::string_view text) {
  written += "[err]";
  written += text;
  return false;  // a standard error that cannot be written changes nothing
}

Console fake_console(bool terminal) {
  written.clear();
  output_works = true;
  Console console;
  console.streams = ConsoleStreams{fake_output, fake_flush, fake_error};
  console.output_is_terminal = terminal;
  return console;
}

TEST(ConsoleTest, ATerminalsOpenLineIsEndedBeforeStandardError) {
  Console console = fake_console(true);
  print(console, "Error opening input files.");
  print_error_line(console, "linemend: a.txt: cannot open: No such file or directory");
  print_error_line(console, "linemend: b.txt: cannot open: No such file or directory");
  end_output(console);
  EXPECT_EQ(written,
            "[out]Error opening input files.[out]\n"
            "[err]linemend: a.txt: cannot open: No such file or directory\n"
            "[err]linemend: b.txt: cannot open: No such file or directory\n");
}

// `2>&1` into a log or an editor's pane: one pipe, so that the open line is
// ended before the first standard error line as on a terminal; nothing is
// added at the end, nor when the two streams go to different places.
TEST(ConsoleTest, OneStreamForBothGetsTheLineBreakBeforeStandardError) {
  for (bool joined : {true, false}) {
    SCOPED_TRACE(joined ? "one pipe" : "two pipes");
    Console console = fake_console(false);
    console.errors_join_output = joined;
    print(console, "Error opening input files.");
    print_error_line(console, "linemend: a.txt: cannot open: No such file or directory");
    print_error_line(console, "linemend: b.txt: cannot open: No such file or directory");
    end_output(console);
    EXPECT_EQ(written, std::string("[out]Error opening input files.") + (joined ? "[out]\n" : "") +
                           "[err]linemend: a.txt: cannot open: No such file or directory\n"
                           "[err]linemend: b.txt: cannot open: No such file or directory\n");
  }
  Console at_end = fake_console(false);
  at_end.errors_join_output = true;
  print(at_end, "but it's worth a try.");
  end_output(at_end);
  EXPECT_EQ(written, "[out]but it's worth a try.") << "a pipe's last line is left as it is";
}

TEST(ConsoleTest, ATerminalsOpenLineIsEndedAtTheEnd) {
  Console console = fake_console(true);
  print(console, "but it's worth a try.");
  end_output(console);
  EXPECT_EQ(written, "[out]but it's worth a try.[out]\n");
  Console ended = fake_console(true);
  print(ended, "Done. No guarantees.\n");
  end_output(ended);
  EXPECT_EQ(written, "[out]Done. No guarantees.\n") << "nothing more after a line break";
}

TEST(ConsoleTest, FilesAndPipesGetTheBytesAsTheyAre) {
  Console console = fake_console(false);
  print(console, "Error opening input files.");
  print_error_line(console, "linemend: a.txt: cannot open: Is a directory");
  end_output(console);
  EXPECT_EQ(written, "[out]Error opening input files.[err]linemend: a.txt: cannot open: Is a directory\n");
}

TEST(ConsoleTest, AStandardOutputThatFailsFailsACompletedRunOnly) {
  for (int status : {0, 1, 2}) {
    Console console = fake_console(false);
    output_works = false;
    print(console, "Done. No guarantees.\n");
    flush(console);
    EXPECT_EQ(exit_status(console, status), status == 0 ? 1 : status);
    Console working = fake_console(false);
    print(working, "Done. No guarantees.\n");
    EXPECT_EQ(exit_status(working, status), status);
    Console failing_error = fake_console(false);
    print_error_line(failing_error, "linemend: x: note: y");
    EXPECT_EQ(exit_status(failing_error, status), status) << "standard error failing changes nothing";
  }
}

// Windows made the console for linemend.exe alone when it was started from
// Explorer: then the window would close before anyone read it.
TEST(ConsoleTest, OnlyAConsoleOfItsOwnWaits) {
  const struct {
    const char* name;
    ConsoleFacts facts;
    bool waits;
  } cases[] = {
      {"a double-click or a drop", {1, true, false}, true},
      {"started from a console or a script", {2, true, false}, false},
      {"a redirected stream", {1, false, false}, false},
      {"LINEMEND_NO_WAIT", {1, true, true}, false},
      {"no console at all", {0, false, false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(console_closes_unread(c.facts), c.waits) << c.name;
}

int waits = 0;
bool failing_wait() {
  ++waits;
  return false;
}

TEST(ConsoleTest, TheWaitSaysWhereFixedTxtWentThenAsksForEnter) {
  Console console = fake_console(true);
  waits = 0;
  print(console, "but it's worth a try.Done. No guarantees.\n");
  wait_before_closing(console, ConsoleFacts{1, true, false}, "fixed.txt", "C:\\Users\\ana\\fixed.txt", failing_wait);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(written,
            "[out]but it's worth a try.Done. No guarantees.\n"
            "[out]fixed.txt was written to C:\\Users\\ana\\fixed.txt\n"
            "[out]Press Enter to close this window.");

  Console failed = fake_console(true);
  print(failed, "Error opening input files.");
  wait_before_closing(failed, ConsoleFacts{1, true, false}, "fixed.txt", "", failing_wait);
  EXPECT_EQ(written, "[out]Error opening input files.[out]\n[out]Press Enter to close this window.")
      << "no path when fixed.txt was not written";

  Console started_from_a_console = fake_console(true);
  wait_before_closing(started_from_a_console, ConsoleFacts{2, true, false}, "fixed.txt", "C:\\fixed.txt", failing_wait);
  EXPECT_EQ(written, "");
  EXPECT_EQ(waits, 2);
}

}  // namespace
