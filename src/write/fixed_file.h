// FixedFileWriter: the fixed file (fixed.txt unless named otherwise), a
// header line and then the pairs, written into a new file beside it that takes
// its place whole when the pairs are done, so that it is never seen half
// written.
#ifndef LINEMEND_FIXED_FILE_H_
#define LINEMEND_FIXED_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "common/kept_line.h"

namespace linemend {

// The output's name unless another is given, in the current working directory.
constexpr const char* fixed_file_name = "fixed.txt";

// What follows the fixed file's name in the new file's, in the same folder,
// before six random letters and digits: a file of such a name left by a run
// killed outright is only that. A name too long to take them is cut short
// before the infix.
constexpr std::string_view temporary_name_infix = ".linemend-";
constexpr std::size_t temporary_name_letters = 6;

// The first line of every fixed file.
constexpr std::string_view fixed_file_header =
    "// ZUV Fixed Translation file. Check that this works before distribion.\n";

// Bytes gathered before each write to the file.
constexpr std::size_t write_buffer_size = 128 * 1024;

// The new fixed.txt, open for writing byte for byte through a buffer.
struct FixedFileWriter {
  std::string name;  // the fixed file's
  FileHandle file = no_file;
  std::string temporary;  // the new file's name until it takes the fixed file's place
  char* buffer = nullptr;
  std::size_t used = 0;          // bytes waiting in buffer
  SystemError error = no_error;  // the first write that failed; nothing is written after it
};

// Creates the new file for the fixed file `name`; the system's error when
// `name` is a folder or may not be replaced, or the new file cannot be made.
SystemError create_fixed_file(FixedFileWriter& writer, const std::string& name = fixed_file_name);

// Whether a write has failed.
bool write_failed(const FixedFileWriter& writer);

// Writes the header line.
void write_header(FixedFileWriter& writer);

// Writes `count` pairs: each original line's text, then its translation
// line's, each followed by an LF. Each text must be followed by line_slack
// readable bytes, as the lines read_kept_lines hands out are.
void write_pairs(FixedFileWriter& writer, const KeptLine* originals, const KeptLine* translations,
                 std::size_t count);

// Writes `bytes` as they are, with no line end added: a line built of parts
// (a comment line, a translation of two halves) ends with a write of "\n".
void write_text(FixedFileWriter& writer, std::string_view bytes);

// Writes out what is buffered, has it written to the disk and closes the new
// file; the error of the first write that failed, of the flush, or of the
// close.
SystemError close(FixedFileWriter& writer);

// Puts the closed new file in the place of the fixed file, in one rename.
SystemError put_in_place(FixedFileWriter& writer);

// Removes the closed new file: the fixed file stays as it was.
void discard(FixedFileWriter& writer);

}  // namespace linemend

#endif  // LINEMEND_FIXED_FILE_H_
