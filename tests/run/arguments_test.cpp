// Reading the command line: options before the files, their exact
// spellings, and why a command line is not understood.
#include "run/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace linemend;

// Each row is one command line with the result parse_arguments must give for it. Rows with two
// faults fix which one is reported: an unknown option beats a misplaced one, so o.txt --verbose
// t.txt says "unrecognized option", and --check with -o beats a missing second file. After "--"
// dashed names are taken as files, yet a known option behind the two files is still an error: "--
// a b -o de.txt" fails, while "-- a b c --verbose" pairs a with b.
TEST(ArgumentsTest, OptionsAndFilesAreToldApart) {
  const struct {
    // Holds only what follows the program name; the loop puts that in front.
    std::vector<std::string> given;
    // Request::usage stands both for too few plain arguments and for a command line that is not
    // understood; only the error text tells them apart.
    Request request;
    // These count only in pair and check rows. In the others they are fillers, and "fixed.txt" is
    // the output name when no option gives one.
    std::string original, translation, output;
    // True when something follows the two files: a b c pairs a with b and leaves c out.
    bool ignored;
    // Empty does not mean a run can start: no argument, or a lone "a", is usage without an error,
    // but "--check a" has one. A repeated option is named in its second spelling, so "-o x
    // --output=y" blames '--output'.
    std::string error;
  } cases[] = {
      {{}, Request::usage, "", "", "fixed.txt", false, ""},
      {{"a"}, Request::usage, "", "", "fixed.txt", false, ""},
      {{"--check", "a"}, Request::usage, "", "", "fixed.txt", false, "two files are needed after the options"},
      {{"--output", "a", "b"}, Request::usage, "", "", "fixed.txt", false, "two files are needed after the options"},
      {{"--", "a"}, Request::usage, "", "", "fixed.txt", false, "two files are needed after the options"},
      {{"a", "b"}, Request::pair, "a", "b", "fixed.txt", false, ""},
      {{"a", "b", "c"}, Request::pair, "a", "b", "fixed.txt", true, ""},
      {{"a", "b", "c", "--help"}, Request::usage, "", "", "fixed.txt", false, "options go before the two files"},
      {{"--", "a", "b", "c", "--verbose"}, Request::pair, "a", "b", "fixed.txt", true, ""},
      {{"--check", "a", "b"}, Request::check, "a", "b", "fixed.txt", false, ""},
      {{"-o", "x", "a", "b"}, Request::pair, "a", "b", "x", false, ""},
      {{"--output", "dir/x", "a", "b"}, Request::pair, "a", "b", "dir/x", false, ""},
      {{"--output=x y", "a", "b"}, Request::pair, "a", "b", "x y", false, ""},
      {{"-o", "--check", "a", "b"}, Request::pair, "a", "b", "--check", false, ""},  // always the next one
      {{"-ofile", "a"}, Request::pair, "-ofile", "a", "fixed.txt", false, ""},
      {{"-notes.txt", "--output"}, Request::usage, "", "", "fixed.txt", false, "options go before the two files"},
      {{"--", "-o", "x"}, Request::pair, "-o", "x", "fixed.txt", false, ""},
      {{"--check", "--", "--check", "b", "c"}, Request::check, "--check", "b", "fixed.txt", true, ""},
      {{"--", "a", "b", "-o", "de.txt"}, Request::usage, "", "", "fixed.txt", false, "options go before the two files"},
      {{"--", "a", "b", "--check"}, Request::usage, "", "", "fixed.txt", false, "options go before the two files"},
      {{"--help"}, Request::help, "", "", "fixed.txt", false, ""},
      {{"-h"}, Request::help, "", "", "fixed.txt", false, ""},
      {{"--version"}, Request::version, "", "", "fixed.txt", false, ""},
      {{"--help", "x"}, Request::help, "", "", "fixed.txt", false, ""},
      {{"--check", "-h", "a", "b"}, Request::help, "", "", "fixed.txt", false, ""},
      {{"-o", "x", "--version", "a", "b"}, Request::version, "", "", "fixed.txt", false, ""},
      {{"-o", "--help", "a", "b"}, Request::pair, "a", "b", "--help", false, ""},
      {{"--verbose", "o.txt", "t.txt"}, Request::usage, "", "", "fixed.txt", false, "unrecognized option '--verbose'"},
      {{"o.txt", "--verbose", "t.txt"}, Request::usage, "", "", "fixed.txt", false, "unrecognized option '--verbose'"},
      {{"o.txt", "t.txt", "--verbose"}, Request::usage, "", "", "fixed.txt", false, "unrecognized option '--verbose'"},
      {{"---", "o.txt", "t.txt"}, Request::usage, "", "", "fixed.txt", false, "unrecognized option '---'"},
      {{"--", "--verbose", "t.txt"}, Request::pair, "--verbose", "t.txt", "fixed.txt", false, ""},
      {{"--check=yes", "a"}, Request::usage, "", "", "fixed.txt", false, "unrecognized option '--check=yes'"},
      {{"-check", "a"}, Request::pair, "-check", "a", "fixed.txt", false, ""},
      {{"--check", "-o", "x", "a", "b"}, Request::usage, "", "", "fixed.txt", false,
       "--check and -o cannot be used together"},
      {{"-o", "x", "--check", "a", "b"}, Request::usage, "", "", "fixed.txt", false,
       "--check and -o cannot be used together"},
      {{"--check", "--output=x", "a", "b"}, Request::usage, "", "", "fixed.txt", false,
       "--check and --output cannot be used together"},
      {{"--check", "-o", "x", "a"}, Request::usage, "", "", "fixed.txt", false,
       "--check and -o cannot be used together"},
      {{"--check", "--check", "a", "b"}, Request::usage, "", "", "fixed.txt", false,
       "option '--check' is given twice"},
      {{"-o", "x", "--output=y", "a", "b"}, Request::usage, "", "", "fixed.txt", false,
       "option '--output' is given twice"},
      {{"-o", "a", "--output", "b", "c", "d"}, Request::usage, "", "", "fixed.txt", false,
       "option '--output' is given twice"},
      {{"--output", "a", "-o", "b", "c", "d"}, Request::usage, "", "", "fixed.txt", false,
       "option '-o' is given twice"},
      {{"a", "b", "-o"}, Request::usage, "", "", "fixed.txt", false, "options go before the two files"},
      {{"-o"}, Request::usage, "", "", "fixed.txt", false, "option '-o' needs a file name"},
      {{"-o", "", "a", "b"}, Request::usage, "", "", "fixed.txt", false, "option '-o' needs a file name"},
      {{"--output=", "a", "b"}, Request::usage, "", "", "fixed.txt", false, "option '--output' needs a file name"},
      {{"--output"}, Request::usage, "", "", "fixed.txt", false, "option '--output' needs a file name"},
      {{"a", "b", "-o", "de-fixed.txt"}, Request::usage, "", "", "fixed.txt", false,
       "options go before the two files"},
      {{"a", "--check", "b"}, Request::usage, "", "", "fixed.txt", false, "options go before the two files"},
      {{"a", "b", "c", "--output=x"}, Request::usage, "", "", "fixed.txt", false,
       "options go before the two files"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command_line = {"linemend"};
    command_line.insert(command_line.end(), c.given.begin(), c.given.end());
    // Rows have no name, so a failure is identified by its arguments. The trace lasts until the
    // end of this iteration.
    SCOPED_TRACE(testing::PrintToString(c.given));
    Arguments parsed = parse_arguments(command_line);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(parsed.request, c.request);
    // Compared before the skip below, so help and version rows must also come back without an
    // error.
    EXPECT_EQ(parsed.usage_error, c.error);
    // Without this skip the fillers would be compared too: "-o x --version a b" lists "fixed.txt"
    // as output although x was given.
    if (c.request != Request::pair && c.request != Request::check) continue;
    EXPECT_EQ(parsed.original, c.original);
    EXPECT_EQ(parsed.translation, c.translation);
    // An option's value is taken whatever it looks like: "-o --check a b" writes to a file called
    // --check and stays a pair request.
    EXPECT_EQ(parsed.output, c.output);
    EXPECT_EQ(parsed.ignored, c.ignored);
  }
}

// The files no standard stream may be: a check writes no fixed file, so
// only its inputs are; a command line not understood names every argument.
TEST(ArgumentsTest, TheRunFilesAreWhatTheRunMayTouch) {
  using Files = std::vector<std::string>;
  // The order is original, translation, output, even though -o x came first on the command line.
  EXPECT_EQ(parse_arguments({"linemend", "-o", "x", "a", "b"}).run_files, (Files{"a", "b", "x"}));
  // The surplus c is never opened, so it is not listed; the default output is.
  EXPECT_EQ(parse_arguments({"linemend", "a", "b", "c"}).run_files, (Files{"a", "b", "fixed.txt"}));
  EXPECT_EQ(parse_arguments({"linemend", "--check", "a", "b"}).run_files, (Files{"a", "b"}));
  // The misplaced -o is not obeyed, so x appears merely as an argument and the default output is
  // still added at the end. The program name is left out.
  EXPECT_EQ(parse_arguments({"linemend", "a", "b", "-o", "x"}).run_files,
            (Files{"a", "b", "-o", "x", "fixed.txt"}));
  // Even with no arguments the list is not empty: the default output stays protected while the
  // usage text is printed.
  EXPECT_EQ(parse_arguments({"linemend"}).run_files, (Files{"fixed.txt"}));
}

}  // namespace
