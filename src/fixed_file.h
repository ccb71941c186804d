// FixedFileWriter and pair_lines: the fixed file is a header line, then each
// kept original line followed by the kept translation line at its position.
#ifndef LINEMEND_FIXED_FILE_H_
#define LINEMEND_FIXED_FILE_H_

#include <cstddef>
#include <string_view>

#include "line_source.h"
#include "platform.h"

namespace linemend {

// The output's name, in the current working directory.
constexpr const char* fixed_file_name = "fixed.txt";

// The first line of every fixed file.
constexpr std::string_view fixed_file_header =
    "// ZUV Fixed Translation file. Check that this works before distribion.\n";

// Bytes gathered before each write to the file.
constexpr std::size_t write_buffer_size = 128 * 1024;

// Kept lines pair_lines takes from each input at once.
constexpr std::size_t pair_batch = 256;

// fixed.txt open for writing, byte for byte, through a buffer.
struct FixedFileWriter {
  FileHandle file = no_file;
  char* buffer = nullptr;
  std::size_t used = 0;  // bytes waiting in buffer
  bool failed = false;   // a write failed; stays set
};

// Creates fixed.txt, truncating an existing one; false when it cannot.
bool create_fixed_file(FixedFileWriter& writer);

// Writes the header line.
void write_header(FixedFileWriter& writer);

// Writes the original line's text, then the translation line's, each followed
// by an LF. Each text must be followed by line_slack readable bytes, as the
// lines read_kept_line hands out are.
void write_pair(FixedFileWriter& writer, std::string_view original, std::string_view translation);

// Pairs kept lines until the original ends, the translation runs out, a read
// or a write fails, or an original line beginning "!!!" has been written.
void pair_lines(LineSource& original, LineSource& translation, FixedFileWriter& writer);

// Writes what is buffered and closes the file; false when any write failed.
bool close(FixedFileWriter& writer);

}  // namespace linemend

#endif  // LINEMEND_FIXED_FILE_H_
