// libFuzzer target: runs the real reader and pairing loop on two inputs cut
// from the fuzz data and aborts when fixed.txt differs from the plain model.
//
// Fuzz data: byte 0 picks the read size, byte 1 whether each input comes
// from a file or a pipe, bytes 2-3 where the original ends; the rest is the
// original, then the translation.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fixed_file_model.h"
#include "pair/pairing.h"
#include "read/line_source.h"
#include "report/pair_report.h"
#include "write/fixed_file.h"

namespace {

using namespace linemend;

// Small sizes put line ends and CR LF pairs on every read edge, and on each
// side of the scan's 16-byte lanes and 64-byte mask words.
const std::size_t block_sizes[] = {1,  2,  3,  4,  5,  7,  8,  13,  15,   16,
                                   17, 31, 32, 33, 63, 64, 65, 100, 4096, default_block_size};

void write_whole(const char* path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) std::abort();
}

// Opens `bytes` as a LineSource: a file, or a pipe holding all of it (the
// fuzz data is kept below the pipe's capacity, so writing cannot block).
bool open_input(LineSource& source, const char* name, std::string_view bytes, bool through_pipe,
                std::size_t block_size) {
  if (!through_pipe) {
    write_whole(name, bytes);
    return open(source, name, block_size);
  }
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(ends[1]);
  bool opened = open(source, "/dev/fd/" + std::to_string(ends[0]), block_size);
  close(ends[0]);  // the source holds its own descriptor of the pipe
  return opened;
}

std::string folder;

void remove_folder() {
  for (const char* name : {"original.txt", "translation.txt", "fixed.txt"}) unlink(name);
  rmdir(folder.c_str());
}

}  // namespace

// Works in a folder of its own, in memory where the system has /dev/shm.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/linemend-fuzz-XXXXXX" : "/tmp/linemend-fuzz-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) std::abort();
  std::atexit(remove_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 60000) return -1;
  std::size_t block_size = block_sizes[data[0] % std::size(block_sizes)];
  bool original_piped = data[1] & 1, translation_piped = data[1] & 2;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::size_t split = (data[2] | data[3] << 8) % (rest.size() + 1);
  std::string_view original = rest.substr(0, split), translation = rest.substr(split);

  LineSource original_source, translation_source;
  FixedFileWriter writer;
  if (!open_input(original_source, "original.txt", original, original_piped, block_size) ||
      !open_input(translation_source, "translation.txt", translation, translation_piped, block_size) ||
      create_fixed_file(writer) != no_error)
    std::abort();
  write_header(writer);
  PairReportPointer report = create_pair_report();
  PairingOutcome outcome = pair_lines(original_source, translation_source, &writer, *report);
  finish_report(*report);
  count_leftover(original_source, translation_source, outcome);
  bool read_ok = !read_failed(original_source) && !read_failed(translation_source);
  if (close(writer) != no_error || put_in_place(writer) != no_error || !read_ok) std::abort();
  close(original_source);
  close(translation_source);

  std::ifstream result("fixed.txt", std::ios::binary);
  std::string fixed((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
  std::string expected = model_fixed_file(original, translation);
  if (fixed != expected) {
    std::fprintf(stderr, "fixed.txt differs from the model (block size %zu)\n", block_size);
    std::abort();
  }
  return 0;
}
