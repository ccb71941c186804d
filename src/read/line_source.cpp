// Reading kept lines. The decoding follows Windows text mode: a CR directly
// before an LF is dropped, any other CR stays, and a Ctrl-Z ends the data. A CR
// LF pair always ends a line, so the CR is dropped with the line end once the
// whole line is in the buffer, wherever the pair fell between two reads.
//
// Each read is scanned once, as it arrives, for its LFs and a Ctrl-Z (see
// line_scan.h); lines are then cut at the LF bits, lowest first, with no
// further look at their bytes but the first and the one before the LF.
#include "read/line_source.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "read/line_scan.h"

namespace linemend {

namespace {

constexpr std::size_t read_alignment = 64;

// Where `unread` bytes must start in `buffer` for their end, and so the next
// read, to fall on a 64-byte boundary: the kernel copies a read into an
// aligned buffer fastest.
std::size_t aligned_front(const char* buffer, std::size_t unread) {
  std::uintptr_t after = reinterpret_cast<std::uintptr_t>(buffer) + unread;
  return (read_alignment - after % read_alignment) % read_alignment;
}

// Makes room for one more block after the unread bytes. Unread bytes
// shorter than a block (part of a line) move to the front first, to end on
// a 64-byte boundary, so that reads stay aligned and in the same pages. A
// line longer than that stays where it is and grows in place, the buffer
// doubling when it must (realloc can move its pages without copying them),
// so that no long line is moved again at every read.
bool make_room(LineSource& source) {
  std::size_t unread = source.end - source.begin;
  if (unread < source.block_size) {
    std::size_t front = aligned_front(source.buffer, unread);
    if (source.begin != front) std::memmove(source.buffer + front, source.buffer + source.begin, unread);
    source.begin = front;
    source.end = front + unread;
  }
  if (source.end + source.block_size <= source.capacity) return true;
  std::size_t grown = source.capacity * 2;
  while (grown < source.end + source.block_size) grown *= 2;
  char* bigger = static_cast<char*>(std::realloc(source.buffer, grown + line_slack));
  if (bigger == nullptr) return false;
  source.buffer = bigger;
  source.capacity = grown;
  return true;
}

// Reads once after the unread bytes (which may move) and yields the count, 0
// at the end of the data. False, with `error` set, when the read failed or
// no memory was left for a line this long.
bool read_block(LineSource& source, std::size_t& got) {
  got = 0;
  SystemError error = make_room(source)
                          ? read_file(source.file, source.buffer + source.end, source.block_size, got)
                          : error_out_of_memory;
  if (error != no_error) {
    source.error = error;
    return false;
  }
  source.end += got;
  return true;
}

constexpr std::size_t utf8_mark_size = 3;

// The start of a file or pipe: reads until its first bytes can show a
// byte-order mark (a read may return fewer), or, for a file, fill the sample
// that tells UTF-16 without one; then drops a UTF-8 mark and remembers any
// other. `got` is the last read's count; false when a read failed before
// any byte came. A read that fails after some did ends the sample there:
// the lines read whole are handed out before the error is told.
bool read_first_bytes(LineSource& source, std::size_t& got) {
  std::size_t wanted = source.regular_file ? utf16_sample_size : longest_mark;
  while (got > 0 && source.end - source.begin < wanted && read_block(source, got)) {
  }
  if (read_failed(source) && source.end == source.begin) return false;
  std::string_view first(source.buffer + source.begin, source.end - source.begin);
  source.mark = starting_mark(first);
  if (source.regular_file && source.mark == ByteOrderMark::none)
    source.unmarked_utf16 = looks_like_utf16(first, got == 0);  // no byte more: the sample is the file
  if (source.mark == ByteOrderMark::utf8) source.begin += utf8_mark_size;
  return true;
}

// Until the data shows an LF: whether the `size` bytes of a read at `data`,
// whose line ends are in `line_ends`, have one, or a CR with more after it.
// Once an LF is seen, nothing more is looked at.
void watch_for_cr_alone(LineSource& source, const char* data, std::size_t size, const std::uint64_t* line_ends) {
  if (source.line_feed_seen || size == 0) return;
  for (std::size_t word = 0; word < line_end_words(size); ++word) {
    if (line_ends[word] != 0) {
      source.line_feed_seen = true;
      return;
    }
  }
  if (source.cr_ends_read || std::memchr(data, '\r', size - 1) != nullptr) source.cr_before_more = true;
  source.cr_ends_read = data[size - 1] == '\r';
}

// Reads one block after the unread bytes and finds its line ends. False when
// no byte came: the data has ended (the end-of-file indicator is then set) or
// a read failed.
bool fill(LineSource& source) {
  if (read_failed(source)) return false;
  if (source.data_ended) {
    source.end_of_file = true;
    return false;
  }
  // No line end is left among the bytes read: the old mask goes, whatever
  // becomes of this read (make_room may move the bytes it described).
  source.line_end_count = source.next_word = 0;
  source.pending = 0;
  std::size_t unread = source.end - source.begin;
  std::size_t got;
  bool read = read_block(source, got);
  if (read && !source.marks_checked) {
    source.marks_checked = true;
    if (!source.character_device) read = read_first_bytes(source, got);
  }
  if (!read) return false;
  if (got == 0) source.data_ended = true;  // what came before it is still to be scanned
  std::size_t start = source.begin + unread;
  std::size_t size = source.end - start;
  std::size_t kept = scan_line_ends(source.buffer + start, size, source.line_ends);
  if (kept < size) {
    // A file ends at its Ctrl-Z; a console drops the rest of that read only,
    // and ends when the Ctrl-Z is the first byte of a read.
    if (!source.character_device || kept == 0) source.data_ended = true;
    source.end = start + kept;
  }
  watch_for_cr_alone(source, source.buffer + start, kept, source.line_ends);
  if (source.end == start) {
    if (!source.data_ended) return fill(source);  // the first reads held a UTF-8 mark alone
    source.end_of_file = true;
    return false;
  }
  source.line_end_count = line_end_words(kept);
  source.pending = source.line_ends[0];
  source.next_word = 1;
  source.pending_offset = source.scan_start = start;
  return true;
}

// The offset of the next LF in the mask of `words` words, taken from the
// cursor (`pending`, `offset`, `next_word`) given; false when none is left.
bool pop_line_end(const std::uint64_t* line_ends, std::size_t words, std::uint64_t& pending,
                  std::size_t& offset, std::size_t& next_word, std::size_t& lf) {
  while (pending == 0) {
    if (next_word == words) return false;
    pending = line_ends[next_word++];
    offset += 64;
  }
  lf = offset + static_cast<std::size_t>(std::countr_zero(pending));
  pending &= pending - 1;
  return true;
}

// The same from the source's own cursor.
bool next_line_end(LineSource& source, std::size_t& lf) {
  return pop_line_end(source.line_ends, source.line_end_count, source.pending, source.pending_offset,
                      source.next_word, lf);
}

// The text of the line at `start` whose LF is at `lf`: without the LF, and
// without a CR directly before it.
std::string_view line_text(const char* start, const char* lf) {
  if (lf > start && lf[-1] == '\r') --lf;
  return std::string_view(start, static_cast<std::size_t>(lf - start));
}

// Remembers a passed-over line that looks like a text: the last one before
// each kept line, so that a file with many of them still has the one before
// each text the report may name. `last_kept` is the number of the last kept
// line handed out before it. A line read again (after unread_lines_from) is
// remembered already.
void note_passed_over(LineSource& source, std::string_view line, std::uint64_t number, std::uint64_t last_kept) {
  if (source.passed_over_count > 0) {
    PassedOverText& last = source.passed_over[(source.passed_over_count - 1) % passed_over_kept];
    if (number <= last.number) return;
    if (last.number > last_kept) {
      last = PassedOverText{number, line[0]};
      return;
    }
  }
  source.passed_over[source.passed_over_count++ % passed_over_kept] = PassedOverText{number, line[0]};
}

// Hands out up to `most` kept lines that are whole among the bytes read, and
// yields their count. The cursor is copied in and out, so that the loop
// keeps it in registers rather than in the source.
std::size_t take_whole_lines(LineSource& source, KeptLine* lines, std::size_t most) {
  const char* buffer = source.buffer;
  std::size_t begin = source.begin, offset = source.pending_offset, next_word = source.next_word;
  std::uint64_t pending = source.pending, number = source.line_number;
  const std::uint64_t* line_ends = source.line_ends;
  std::size_t words = source.line_end_count, count = 0, lf;
  while (count < most && pop_line_end(line_ends, words, pending, offset, next_word, lf)) {
    std::string_view line = line_text(buffer + begin, buffer + lf);
    begin = lf + 1;
    if (!is_skipped_line(line)) {
      lines[count++] = KeptLine{line, number};
    } else if (looks_like_passed_over_text(line)) {
      note_passed_over(source, line, number, count > 0 ? lines[count - 1].number : source.last_kept_number);
    }
    ++number;
  }
  if (count > 0) source.last_kept_number = lines[count - 1].number;
  source.line_number = number;
  source.begin = begin;
  source.pending_offset = offset;
  source.next_word = next_word;
  source.pending = pending;
  return count;
}

}  // namespace

static_assert(line_slack >= scan_slack, "the scan reads into the slack");

// What became of a line that went on past the bytes read.
enum class Crossing { kept, skipped, none };

// The line at `begin` goes on past the bytes read so far: reads blocks until
// it is whole or the data ends. A skipped line is not held, only the fact
// that it is being skipped. Not file-local, so that the compiler keeps it out
// of read_kept_lines' loop.
Crossing read_line_across_blocks(LineSource& source, KeptLine& line) {
  if (source.begin == source.end && !fill(source)) return Crossing::none;
  std::string_view start_bytes(source.buffer + source.begin,
                               std::min<std::size_t>(source.end - source.begin, 2));
  bool skipped = is_skipped_line(start_bytes);
  // The line goes on past the bytes read: a second byte tells a text.
  if (skipped && start_bytes.size() == 2 && looks_like_passed_over_text(start_bytes))
    note_passed_over(source, start_bytes, source.line_number, source.last_kept_number);
  std::size_t lf;
  while (!next_line_end(source, lf)) {
    if (skipped) source.begin = source.end;
    std::size_t unread = source.end - source.begin;
    if (!fill(source)) {
      if (skipped || unread == 0 || read_failed(source)) return Crossing::none;
      // the last line, with no LF
      line = KeptLine{std::string_view(source.buffer + source.begin, unread), source.line_number};
      source.last_kept_number = source.line_number;
      source.begin = source.end;
      return Crossing::kept;
    }
  }
  const char* start = source.buffer + source.begin;
  source.begin = lf + 1;
  std::uint64_t number = source.line_number++;
  if (skipped) return Crossing::skipped;
  line = KeptLine{line_text(start, source.buffer + lf), number};
  source.last_kept_number = number;
  return Crossing::kept;
}

bool open(LineSource& source, const std::string& path, std::size_t block_size) {
  source = LineSource();
  source.error = open_file_for_reading(path, source.file);
  if (source.error != no_error) return false;
  source.character_device = is_character_device(source.file);
  source.regular_file = is_disk_file(source.file);
  // A console delivers one typed line per read anyway, and older Windows
  // fails console reads much larger than this.
  if (source.character_device && block_size > console_block_size) block_size = console_block_size;
  source.block_size = block_size > 0 ? block_size : 1;
  source.capacity = 2 * source.block_size + read_alignment;
  source.buffer = allocate_read_buffer(source.capacity + line_slack);
  // The first reads may gather the bytes that tell the encoding.
  source.line_ends = static_cast<std::uint64_t*>(
      std::malloc(sizeof(std::uint64_t) * line_end_words(source.block_size + utf16_sample_size)));
  if (source.buffer != nullptr && source.line_ends != nullptr) return true;
  close(source);
  source.error = error_out_of_memory;
  return false;
}

bool at_end(const LineSource& source) { return source.end_of_file; }

bool read_failed(const LineSource& source) { return source.error != no_error; }

ByteOrderMark starting_mark(LineSource& source) {
  if (!source.marks_checked && !source.character_device) fill(source);  // its lines wait for read_kept_line
  return source.mark;
}

bool reads_as_unmarked_utf16(LineSource& source) {
  starting_mark(source);
  return source.unmarked_utf16;
}

bool has_cr_line_ends(const LineSource& source) {
  return source.data_ended && !source.line_feed_seen && source.cr_before_more;
}

namespace {

// Adds the lines not yet in the digest to it: a line handed back and out
// again counts once. Each line's number and length, not its bytes: what the
// pairs stand on, at no cost to speak of.
void add_to_digest(TextDigest& digest, const KeptLine* lines, std::size_t count) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15u;  // 2^64 over the golden ratio, odd
  for (std::size_t k = 0; k < count; ++k) {
    if (lines[k].number <= digest.through) continue;
    // A sum of a mix of each line's number and length: no line waits for
    // the one before.
    std::uint64_t mixed = (lines[k].number * multiplier ^ lines[k].text.size()) * multiplier;
    digest.hash += mixed ^ mixed >> 29;
    digest.through = lines[k].number;
    ++digest.lines;
  }
}

// The next kept lines, as read_kept_lines yields them.
std::size_t take_kept_lines(LineSource& source, KeptLine* lines, std::size_t most) {
  for (;;) {
    std::size_t count = take_whole_lines(source, lines, most);
    if (count > 0) return count;
    switch (read_line_across_blocks(source, lines[0])) {
      case Crossing::kept:
        return 1;
      case Crossing::none:
        return 0;
      case Crossing::skipped:
        break;
    }
  }
}

}  // namespace

std::size_t read_kept_lines(LineSource& source, KeptLine* lines, std::size_t most) {
  std::size_t count = take_kept_lines(source, lines, most);
  if (source.digesting) add_to_digest(source.digest, lines, count);
  return count;
}

std::optional<KeptLine> read_kept_line(LineSource& source) {
  KeptLine line;
  if (read_kept_lines(source, &line, 1) == 0) return std::nullopt;
  return line;
}

void unread_lines_from(LineSource& source, const KeptLine& line) {
  source.begin = static_cast<std::size_t>(line.text.data() - source.buffer);
  source.line_number = line.number;
  // The LF bits from the line's first byte on. A line that began before the
  // last read has its LF among that read's first bits, if it has one.
  std::size_t from = source.begin > source.scan_start ? source.begin - source.scan_start : 0;
  std::size_t word = std::min(from / 64, source.line_end_count);
  bool in_mask = word < source.line_end_count;
  source.pending = in_mask ? source.line_ends[word] & (~std::uint64_t{0} << from % 64) : 0;
  source.next_word = in_mask ? word + 1 : word;
  source.pending_offset = source.scan_start + 64 * word;
}

bool is_skipped_line(std::string_view line) {
  return line.empty() || line[0] == '/' || static_cast<unsigned char>(line[0]) <= 0x0D;
}

bool looks_like_passed_over_text(std::string_view line) {
  if (line.size() < 2) return line == "/";
  return line[0] == '\t' || (line[0] == '/' && line[1] != '/' && line[1] != '*');
}

std::optional<PassedOverText> passed_over_nearest(const LineSource& source, std::uint64_t after,
                                                  std::uint64_t before, std::uint64_t near) {
  std::size_t oldest =
      source.passed_over_count > passed_over_kept ? source.passed_over_count - passed_over_kept : 0;
  std::optional<PassedOverText> nearest;
  std::uint64_t distance = UINT64_MAX;
  for (std::size_t i = source.passed_over_count; i > oldest; --i) {
    const PassedOverText& text = source.passed_over[(i - 1) % passed_over_kept];
    if (text.number <= after) break;  // they are remembered in order
    std::uint64_t away = text.number > near ? text.number - near : near - text.number;
    if (text.number < before && away < distance) {
      nearest = text;
      distance = away;
    }
  }
  return nearest;
}

std::optional<PassedOverText> passed_over_between(const LineSource& source, std::uint64_t after,
                                                  std::uint64_t before) {
  return passed_over_nearest(source, after, before, before);  // the last one before `before`
}

SystemError close(LineSource& source) {
  SystemError closed = source.file == no_file ? no_error : close_file(source.file);
  std::free(source.buffer);
  std::free(source.line_ends);
  source.file = no_file;
  source.buffer = nullptr;
  source.line_ends = nullptr;
  source.begin = source.end = source.capacity = source.line_end_count = 0;
  return closed;
}

}  // namespace linemend
