// The command-line driver: checks the arguments, owns the three files for the
// run, prints every console message and yields the exit status.
#ifndef LINEMEND_DRIVER_H_
#define LINEMEND_DRIVER_H_

#include <string>
#include <vector>

namespace linemend {

// Exit statuses.
constexpr int exit_done = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_warned = 3;  // --check: the report holds a warning

// Runs linemend on `arguments` (argument 0 is the program's name) and yields
// the exit status.
int run_driver(const std::vector<std::string>& arguments);

}  // namespace linemend

#endif  // LINEMEND_DRIVER_H_
