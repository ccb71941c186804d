// Writing the fixed file and the pairing loop.
#include "fixed_file.h"

#include <cstdlib>
#include <cstring>

namespace linemend {

namespace {

// Writes out the buffered bytes; a failure stays in writer.failed.
void flush(FixedFileWriter& writer) {
  if (writer.used > 0 && !writer.failed && !write_file(writer.file, writer.buffer, writer.used))
    writer.failed = true;
  writer.used = 0;
}

// Adds bytes to the buffer, writing it out as it fills.
void write_bytes(FixedFileWriter& writer, std::string_view bytes) {
  if (bytes.size() > write_buffer_size - writer.used) {
    flush(writer);
    if (bytes.size() >= write_buffer_size) {  // a long line goes out directly
      if (!writer.failed && !write_file(writer.file, bytes.data(), bytes.size())) writer.failed = true;
      return;
    }
  }
  std::memcpy(writer.buffer + writer.used, bytes.data(), bytes.size());
  writer.used += bytes.size();
}

// Adds a line's text and an LF. A short line, the common case, moves as one
// fixed block of line_slack bytes, running past its end into the slack that
// follows it: no call and no loop on its size. Others take memcpy, and a
// line longer than the buffer goes out directly.
void write_line(FixedFileWriter& writer, std::string_view text) {
  std::size_t room = write_buffer_size - writer.used;
  if (text.size() < line_slack && room >= line_slack) {
    std::memcpy(writer.buffer + writer.used, text.data(), line_slack);
  } else if (text.size() < room) {
    std::memcpy(writer.buffer + writer.used, text.data(), text.size());
  } else {
    write_bytes(writer, text);
    write_bytes(writer, "\n");
    return;
  }
  writer.used += text.size();
  writer.buffer[writer.used++] = '\n';
}

}  // namespace

bool create_fixed_file(FixedFileWriter& writer) {
  writer = FixedFileWriter();
  writer.buffer = static_cast<char*>(std::malloc(write_buffer_size));
  if (writer.buffer == nullptr) return false;
  writer.file = create_file_for_writing(fixed_file_name);
  if (writer.file != no_file) return true;
  std::free(writer.buffer);
  writer.buffer = nullptr;
  return false;
}

void write_header(FixedFileWriter& writer) { write_bytes(writer, fixed_file_header); }

void write_pair(FixedFileWriter& writer, std::string_view original, std::string_view translation) {
  write_line(writer, original);
  write_line(writer, translation);
}

void pair_lines(LineSource& original, LineSource& translation, FixedFileWriter& writer) {
  std::string_view originals[pair_batch], translations[pair_batch];
  while (!at_end(original) && !writer.failed) {
    std::size_t count = read_kept_lines(original, originals, pair_batch);
    if (count == 0) return;
    // Pairs up to the end marker's line; the original lines after it are
    // handed back, unread, and no translation line past its partner is read.
    std::size_t wanted = 0;
    bool marker = false;
    while (wanted < count && !marker) marker = originals[wanted++].starts_with("!!!");
    if (wanted < count) unread_lines_from(original, originals[wanted]);
    for (std::size_t paired = 0; paired < wanted;) {
      // An original line with no translation left is not written.
      std::size_t got = read_kept_lines(translation, translations, wanted - paired);
      if (got == 0) return;
      for (std::size_t i = 0; i < got; ++i) write_pair(writer, originals[paired + i], translations[i]);
      paired += got;
    }
    if (marker) return;
  }
}

bool close(FixedFileWriter& writer) {
  flush(writer);
  bool closed = close_file(writer.file);
  bool written = closed && !writer.failed;
  std::free(writer.buffer);
  writer = FixedFileWriter();
  return written;
}

}  // namespace linemend
