// linemend: pairs the lines of an original file and a translation into fixed.txt.
#include <new>

#include "platform/platform.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  linemend::protect_standard_streams();
  linemend::ignore_write_signals();
  // linemend's own code throws nothing and takes its large memory without
  // throwing; a small allocation of the standard library's that fails ends
  // here, with the new fixed.txt removed.
  try {
    return linemend::run_driver(linemend::command_line_arguments(argc, argv));
  } catch (const std::bad_alloc&) {
    linemend::remove_new_file();
    linemend::write_console_error("linemend: memory exhausted\n");
    return linemend::exit_failed;
  }
}
