// Reading kept lines. The decoding follows Windows text mode: a CR directly
// before an LF is dropped, any other CR stays, and a Ctrl-Z ends the data. A CR
// LF pair always ends a line, so the CR is dropped with the line end once the
// whole line is in view, wherever the pair fell between two reads; the only
// other work on the bytes is one memchr per block for Ctrl-Z and one per line
// for the LF.
#include "line_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char ctrl_z = 0x1A;

bool is_skipped_first_byte(unsigned char first) { return first == '/' || first <= 0x0D; }

// Takes up to `size` new bytes at data + end, ending them at a Ctrl-Z. Yields
// how many are data.
std::size_t take_until_ctrl_z(LineSource& source, std::size_t size) {
  const char* start = source.data + source.end;
  auto* stop = static_cast<const char*>(std::memchr(start, ctrl_z, size));
  if (stop == nullptr) return size;
  return static_cast<std::size_t>(stop - start);
}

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
  source.data = bigger;
  source.capacity = grown;
  return true;
}

// Reads one block into the buffer after the unread bytes.
std::size_t read_block(LineSource& source) {
  if (!make_room(source)) {  // no memory for a line this long
    source.read_failed = true;
    return 0;
  }
  std::ptrdiff_t got = read_file(source.file, source.buffer + source.end, source.block_size);
  if (got < 0) {
    source.read_failed = true;
    return 0;
  }
  std::size_t taken = take_until_ctrl_z(source, static_cast<std::size_t>(got));
  // A file ends at its Ctrl-Z and at a read that brings nothing; a console
  // drops the rest of the read that holds a Ctrl-Z, and ends when the Ctrl-Z
  // is the first byte of a read.
  if (taken == 0 || (taken < static_cast<std::size_t>(got) && !source.character_device))
    source.data_ended = true;
  return taken;
}

// Maps the next window of the file: it begins at the first unread byte's
// page, so that the unread bytes stay in one piece, and reaches one window
// length past them.
bool map_next_window(LineSource& source) {
  std::uint64_t first_unread = source.window_offset + source.begin;
  std::uint64_t from = first_unread - first_unread % map_granularity();
  std::size_t unread = source.end - source.begin;
  std::uint64_t length = (first_unread - from) + unread + 8 * source.block_size;
  length = std::min(length, source.data_size - from);
  const char* view = map_file(source.file, from, static_cast<std::size_t>(length));
  if (view == nullptr) return false;
  if (source.data != nullptr) unmap_file(source.data, source.window_length);
  source.data = view;
  source.window_offset = from;
  source.window_length = static_cast<std::size_t>(length);
  source.begin = static_cast<std::size_t>(first_unread - from);
  source.end = source.begin + unread;
  return true;
}

// Takes the next block of the mapped file.
std::size_t take_mapped_block(LineSource& source) {
  if (source.end == source.window_length && !map_next_window(source)) {
    source.read_failed = true;
    return 0;
  }
  std::size_t size = std::min(source.block_size, source.window_length - source.end);
  std::size_t taken = take_until_ctrl_z(source, size);
  if (taken < size) source.data_size = source.window_offset + source.end + taken;
  if (source.window_offset + source.end + taken == source.data_size) source.data_ended = true;
  return taken;
}

// Takes a block of new bytes after the unread ones. False when none came: the
// data has ended (the end-of-file indicator is then set) or a read failed.
bool fill(LineSource& source) {
  if (source.read_failed) return false;
  std::size_t taken = 0;
  if (!source.data_ended) taken = source.mapped ? take_mapped_block(source) : read_block(source);
  if (taken == 0) {
    if (!source.read_failed) source.data_ended = source.end_of_file = true;
    return false;
  }
  source.end += taken;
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
  source.block_size = block_size > 0 ? block_size : 1;
  // Files that report no size, like those in /proc, are read like pipes.
  std::int64_t size = regular_file_size(source.file);
  if (size > 0) {
    source.mapped = true;
    source.data_size = static_cast<std::uint64_t>(size);
    if (map_next_window(source)) return true;
    source.mapped = false;  // a file system that cannot map: read it
    source.data_size = 0;
  }
  source.capacity = 2 * source.block_size;
  source.buffer = static_cast<char*>(std::malloc(source.capacity));
  source.data = source.buffer;
  return source.buffer != nullptr;
}

bool at_end(const LineSource& source) { return source.end_of_file; }

// The general case: reads blocks until a kept line is whole, or the data ends.
// Not file-local, so that the compiler keeps it out of read_kept_line.
std::optional<std::string_view> read_kept_line_across_blocks(LineSource& source) {
  for (;;) {
    if (source.begin == source.end && !fill(source)) return std::nullopt;
    bool skipped = is_skipped_first_byte(static_cast<unsigned char>(source.data[source.begin]));
    std::size_t scanned = source.begin;  // no LF before this offset
    for (;;) {
      const char* start = source.data + source.begin;
      if (auto* lf = static_cast<const char*>(std::memchr(source.data + scanned, '\n', source.end - scanned))) {
        source.begin = static_cast<std::size_t>(lf - source.data) + 1;
        if (skipped) break;
        return line_text(start, lf);
      }
      // The line goes on past the bytes taken so far. A skipped line is not
      // kept: only the fact that it is being skipped is.
      if (skipped) source.begin = source.end;
      std::size_t unread = source.end - source.begin;
      if (!fill(source)) {
        if (skipped || unread == 0 || source.read_failed) return std::nullopt;
        start = source.data + source.begin;  // the last line, with no LF
        source.begin = source.end;
        return std::string_view(start, unread);
      }
      scanned = source.begin + unread;  // fill() may have moved the unread bytes
    }
  }
}

std::optional<std::string_view> read_kept_line(LineSource& source) {
  // The common case, kept small so that it stays quick: the line is whole
  // among the bytes already taken.
  while (source.begin < source.end) {
    const char* start = source.data + source.begin;
    auto* lf = static_cast<const char*>(std::memchr(start, '\n', source.end - source.begin));
    if (lf == nullptr) break;
    source.begin = static_cast<std::size_t>(lf - source.data) + 1;
    if (!is_skipped_first_byte(static_cast<unsigned char>(*start))) return line_text(start, lf);
  }
  return read_kept_line_across_blocks(source);
}

bool is_skipped_line(std::string_view line) {
  return line.empty() || is_skipped_first_byte(static_cast<unsigned char>(line[0]));
}

bool close(LineSource& source) {
  bool closed = source.file == no_file || close_file(source.file);
  if (source.mapped && source.data != nullptr) unmap_file(source.data, source.window_length);
  std::free(source.buffer);
  source = LineSource();
  return closed;
}
