// linemend: pairs the lines of an original file and a translation into fixed.txt.
#include "driver.h"
#include "platform.h"

int main(int argc, char** argv) {
  linemend::protect_standard_streams();
  linemend::ignore_write_signals();
  return linemend::run_driver(linemend::command_line_arguments(argc, argv));
}
