// Reading kept lines. The decoding follows Windows text mode: a CR directly
// before an LF is dropped, any other CR stays, and a Ctrl-Z ends the data. A CR
// LF pair always ends a line, so the CR is dropped with the line end once the
// whole line is in the buffer, wherever the pair fell between two reads; the
// only other work on the bytes is one memchr per read for Ctrl-Z and one per
// line for the LF.
#include "line_source.h"

#include <cstdlib>
#include <cstring>

namespace linemend {

namespace {

constexpr char ctrl_z = 0x1A;

// Moves the unread bytes to the front of the buffer and makes room for one
// more block after them, doubling the buffer when a long line needs it.
bool make_room(LineSource& source) {
  if (source.begin > 0) {
    std::memmove(source.buffer, source.buffer + source.begin, source.end - source.begin);
    source.end -= source.begin;
    source.begin = 0;
  }
  std::size_t needed = source.end + source.block_size;
  if (needed <= source.capacity) return true;
  std::size_t grown = source.capacity * 2;
  while (grown < needed) grown *= 2;
  char* bigger = static_cast<char*>(std::realloc(source.buffer, grown));
  if (bigger == nullptr) return false;
  source.buffer = bigger;
  source.capacity = grown;
  return true;
}

// Reads one block after the unread bytes. False when no byte came: the data
// has ended (the end-of-file indicator is then set) or a read failed.
bool fill(LineSource& source) {
  if (source.read_failed) return false;
  if (source.data_ended) {
    source.end_of_file = true;
    return false;
  }
  if (!make_room(source)) {  // no memory for a line this long
    source.read_failed = true;
    return false;
  }
  char* start = source.buffer + source.end;
  std::ptrdiff_t got = read_file(source.file, start, source.block_size);
  if (got < 0) {
    source.read_failed = true;
    return false;
  }
  if (auto* stop = static_cast<char*>(std::memchr(start, ctrl_z, static_cast<std::size_t>(got)))) {
    // A file ends at its Ctrl-Z; a console drops the rest of that read only,
    // and ends when the Ctrl-Z is the first byte of a read.
    got = stop - start;
    if (!source.character_device || got == 0) source.data_ended = true;
  }
  if (got == 0) {
    source.data_ended = source.end_of_file = true;
    return false;
  }
  source.end += static_cast<std::size_t>(got);
  return true;
}

// The text of the line at `start` whose LF is at `lf`: without the LF, and
// without a CR directly before it.
std::string_view line_text(const char* start, const char* lf) {
  if (lf > start && lf[-1] == '\r') --lf;
  return std::string_view(start, static_cast<std::size_t>(lf - start));
}

}  // namespace

bool open(LineSource& source, const std::string& path, std::size_t block_size) {
  source = LineSource();
  source.file = open_file_for_reading(path);
  if (source.file == no_file) return false;
  source.character_device = is_character_device(source.file);
  // A console delivers one typed line per read anyway, and older Windows
  // fails console reads much larger than this.
  if (source.character_device && block_size > console_block_size) block_size = console_block_size;
  source.block_size = block_size > 0 ? block_size : 1;
  source.capacity = 2 * source.block_size;
  source.buffer = static_cast<char*>(std::malloc(source.capacity));
  return source.buffer != nullptr;
}

bool at_end(const LineSource& source) { return source.end_of_file; }

// The general case: reads blocks until a kept line is whole, or the data ends.
// Not file-local, so that the compiler keeps it out of read_kept_line.
std::optional<std::string_view> read_kept_line_across_blocks(LineSource& source) {
  for (;;) {
    if (source.begin == source.end && !fill(source)) return std::nullopt;
    bool skipped = is_skipped_line(std::string_view(source.buffer + source.begin, 1));
    std::size_t scanned = source.begin;  // no LF before this offset
    for (;;) {
      const char* start = source.buffer + source.begin;
      if (auto* lf =
              static_cast<const char*>(std::memchr(source.buffer + scanned, '\n', source.end - scanned))) {
        source.begin = static_cast<std::size_t>(lf - source.buffer) + 1;
        if (skipped) break;
        return line_text(start, lf);
      }
      // The line goes on past the bytes read so far. A skipped line is not
      // kept: only the fact that it is being skipped is.
      if (skipped) source.begin = source.end;
      std::size_t unread = source.end - source.begin;
      if (!fill(source)) {
        if (skipped || unread == 0 || source.read_failed) return std::nullopt;
        start = source.buffer + source.begin;  // the last line, with no LF
        source.begin = source.end;
        return std::string_view(start, unread);
      }
      scanned = source.begin + unread;  // fill() may have moved the unread bytes
    }
  }
}

std::optional<std::string_view> read_kept_line(LineSource& source) {
  // The common case, kept small so that it stays quick: the line is whole
  // among the bytes already read.
  while (source.begin < source.end) {
    const char* start = source.buffer + source.begin;
    auto* lf = static_cast<const char*>(std::memchr(start, '\n', source.end - source.begin));
    if (lf == nullptr) break;
    source.begin = static_cast<std::size_t>(lf - source.buffer) + 1;
    std::string_view line = line_text(start, lf);
    if (!is_skipped_line(line)) return line;
  }
  return read_kept_line_across_blocks(source);
}

bool is_skipped_line(std::string_view line) {
  return line.empty() || line[0] == '/' || static_cast<unsigned char>(line[0]) <= 0x0D;
}

bool close(LineSource& source) {
  bool closed = source.file == no_file || close_file(source.file);
  std::free(source.buffer);
  source = LineSource();
  return closed;
}

}  // namespace linemend
