// linemend: pairs the lines of an original file and a translation into fixed.txt.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/platform.h"
#include "run/driver.h"

namespace {

// linemend's own code takes its large memory from malloc and says when there
// is none; an allocation of the standard library's that fails ends the run
// here, with the new fixed file removed. No exception is thrown: throwing
// one takes memory too, and with none left it would abort the run.
[[noreturn]] void end_on_exhausted_memory() {
  linemend::remove_new_file();
  std::fflush(stdout);
  linemend::write_console_error_now("linemend: memory exhausted\n");
  std::_Exit(linemend::exit_failed);
}

}  // namespace

int main(int argc, char** argv) {
  linemend::protect_standard_streams();
  linemend::ignore_write_signals();
  std::set_new_handler(end_on_exhausted_memory);
  return linemend::run_driver(linemend::command_line_arguments(argc, argv));
}
