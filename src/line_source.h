// LineSource: reads one input file line by line, decoding it as Windows reads
// a file in text mode, and hands out only the kept lines.
#ifndef LINEMEND_LINE_SOURCE_H_
#define LINEMEND_LINE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform.h"

namespace linemend {

// Bytes read from the file per call, unless open() is given another size.
constexpr std::size_t default_block_size = 128 * 1024;

// The most bytes asked of one read from a console or terminal.
constexpr std::size_t console_block_size = 4096;

// Readable bytes that follow every line read_kept_line hands out, whatever
// their values, so that a copy may move a fixed number of bytes past its end.
constexpr std::size_t line_slack = 64;

// One input file open for reading, with a buffer that holds the bytes read
// ahead and grows only to hold the longest kept line. The line ends of the
// last read are found all at once, as a bit mask, and handed out from there.
struct LineSource {
  FileHandle file = no_file;
  bool character_device = false;       // a terminal or console: Ctrl-Z ends only its own read
  bool end_of_file = false;            // a read found no more data; stays set
  bool data_ended = false;             // the data ended (end or Ctrl-Z): read no further
  bool read_failed = false;            // a read reported an error; stays set
  bool marks_checked = false;          // the first bytes were looked at for a byte-order mark
  bool utf16_mark = false;             // the data begins FF FE or FE FF
  std::size_t block_size = 0;          // bytes asked of each read
  char* buffer = nullptr;              // the bytes read ahead, line_slack more after capacity
  std::size_t capacity = 0;            // bytes buffer holds for data
  std::size_t begin = 0;               // first unread byte in buffer
  std::size_t end = 0;                 // one past the last byte read
  std::uint64_t* line_ends = nullptr;  // LF bits of the last read, 64 bytes to a word
  std::size_t line_end_count = 0;      // words in line_ends for the last read
  std::size_t next_word = 0;           // the next word of line_ends to take
  std::uint64_t pending = 0;           // LF bits not yet handed out of the word taken last
  std::size_t pending_offset = 0;      // offset in buffer of that word's bit 0
  std::size_t scan_start = 0;          // offset in buffer of the last read's first byte
};

// Opens `path` for reading; false when it cannot be opened or is a folder.
bool open(LineSource& source, const std::string& path, std::size_t block_size = default_block_size);

// Whether a read has met the end of the data.
bool at_end(const LineSource& source);

// Whether the data begins with a UTF-16 byte-order mark (FF FE or FE FF),
// reading its first bytes if no read has yet. A console is not checked. (A
// UTF-8 mark, EF BB BF, at the very start is dropped, as no part of a line.)
bool starts_as_utf16(LineSource& source);

// The text of the next kept line, without its line end (an LF, or a CR LF),
// or up to the end of the data for a last line that has none. None at the end
// of the data or on a read error. Valid until the next read from `source`.
std::optional<std::string_view> read_kept_line(LineSource& source);

// Up to `most` kept lines into `lines`: the ones already whole among the
// bytes read, or else the next one, reading on. All stay valid until the
// next read from `source`. Yields their count: 0 at the end of the data or on
// a read error.
std::size_t read_kept_lines(LineSource& source, std::string_view* lines, std::size_t most);

// Hands back `line`, one of the last lines read_kept_lines yielded, and those
// after it: the next read yields them again.
void unread_lines_from(LineSource& source, std::string_view line);

// Whether the line is passed over: its first byte is '/' or 0x00 to 0x0D.
bool is_skipped_line(std::string_view line);

// Releases the file and the memory; false when closing reports an error.
bool close(LineSource& source);

}  // namespace linemend

#endif  // LINEMEND_LINE_SOURCE_H_
