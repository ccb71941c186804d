// The command line: options first, then the original and the translation.
// Only the exact spellings below are options; every other argument is a file
// name, one that begins with '-' among them.
//   --check                      report only: write nothing, exit 3 on a warning
//   --mend                       put the shifted pairs right in the output, each change marked
//   -o FILE, --output FILE, --output=FILE
//                                write FILE instead of fixed.txt
//   --                           the options end here
//   --help, -h, --version        only as the single argument
#ifndef LINEMEND_ARGUMENTS_H_
#define LINEMEND_ARGUMENTS_H_

#include <string>
#include <vector>

#include "write/fixed_file.h"

namespace linemend {

// What the command line asks for.
enum class Request {
  pair,     // pair the two files into the output
  check,    // pair them for the report alone
  help,     // --help, -h, or the system's own spelling
  version,  // --version
  usage,    // the Syntax line: too few files, or a usage error
};

struct Arguments {
  Request request = Request::usage;
  std::string original, translation;  // as given; empty when not given
  std::string output = fixed_file_name;
  bool mend = false;        // --mend: the output with the shifted pairs put right
  bool ignored = false;     // arguments after the second file were ignored
  std::string usage_error;  // for a usage error, why: "--check and ..."; empty for too few files
  // The files that no standard stream may be: for a run, the two inputs and
  // the output (not for --check, which writes none); otherwise every
  // argument, and fixed.txt, since nothing is known of what they meant.
  std::vector<std::string> run_files;
};

// Reads `arguments` (argument 0 is the program's name).
Arguments parse_arguments(const std::vector<std::string>& arguments);

}  // namespace linemend

#endif  // LINEMEND_ARGUMENTS_H_
