// LineSource: reads one input file line by line, decoding it as Windows reads
// a file in text mode, and hands out only the kept lines, each with its line
// number.
#ifndef LINEMEND_LINE_SOURCE_H_
#define LINEMEND_LINE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/kept_line.h"
#include "platform/platform.h"
#include "read/encoding.h"

namespace linemend {

// Bytes read from the file per call, unless open() is given another size.
constexpr std::size_t default_block_size = 128 * 1024;

// The most bytes asked of one read from a console or terminal.
constexpr std::size_t console_block_size = 4096;


// The passed-over texts a source remembers, the latest ones: the last before
// each kept line that has one, for as many kept lines as the pairing report
// holds and reads ahead of its findings.
constexpr std::size_t passed_over_kept = 1024;

// Where a file's kept lines were, in brief: how many, and a hash of their
// numbers and lengths, each line once, in order. Two reads of one file that
// yield lines at the same places have the same digest; a line added,
// removed or made longer or shorter changes it.
struct TextDigest {
  std::uint64_t lines = 0;
  std::uint64_t hash = 0;
  std::uint64_t through = 0;  // the number of the last line in it
  bool operator==(const TextDigest&) const = default;
};

// One input file open for reading, with a buffer that holds the bytes read
// ahead and grows only to hold the longest kept line. The line ends of the
// last read are found all at once, as a bit mask, and handed out from there.
struct LineSource {
  FileHandle file = no_file;
  bool character_device = false;                 // a terminal or console: Ctrl-Z ends only its own read
  bool regular_file = false;                     // a file on disk, which ends: not a pipe or a device
  bool end_of_file = false;                      // a read found no more data; stays set
  bool data_ended = false;                       // the data ended (end or Ctrl-Z): read no further
  SystemError error = no_error;                  // why opening or a read failed; stays set
  bool marks_checked = false;                    // the first bytes were looked at for a byte-order mark
  ByteOrderMark mark = ByteOrderMark::none;      // the mark the data begins with
  bool unmarked_utf16 = false;                   // a file whose first bytes read as UTF-16 without a mark
  bool line_feed_seen = false;                   // the data read so far holds an LF
  bool cr_before_more = false;                   // before any LF, a CR had more data after it
  bool cr_ends_read = false;                     // before any LF, the last read ended with a CR
  std::size_t block_size = 0;                    // bytes asked of each read
  char* buffer = nullptr;                        // the bytes read ahead, line_slack more after capacity
  std::size_t capacity = 0;                      // bytes buffer holds for data
  std::size_t begin = 0;                         // first unread byte in buffer
  std::size_t end = 0;                           // one past the last byte read
  std::uint64_t line_number = 1;                 // the number of the line that begins at `begin`
  std::uint64_t* line_ends = nullptr;            // LF bits of the last read, 64 bytes to a word
  std::size_t line_end_count = 0;                // words in line_ends for the last read
  std::size_t next_word = 0;                     // the next word of line_ends to take
  std::uint64_t pending = 0;                     // LF bits not yet handed out of the word taken last
  std::size_t pending_offset = 0;                // offset in buffer of that word's bit 0
  std::size_t scan_start = 0;                    // offset in buffer of the last read's first byte
  PassedOverText passed_over[passed_over_kept];  // the latest, by passed_over_count % passed_over_kept
  std::size_t passed_over_count = 0;             // passed-over texts remembered so far
  std::uint64_t last_kept_number = 0;            // the number of the last kept line handed out
  bool digesting = false;                        // a digest of the kept lines is kept
  TextDigest digest;                             // of the kept lines handed out, each once
};

// Opens `path` for reading; false, with `error` set, when it cannot be
// opened or is a folder.
bool open(LineSource& source, const std::string& path, std::size_t block_size = default_block_size);

// Keeps a digest of the kept lines `source` hands out from now on, in
// source.digest: a run that reads a file twice checks that it read the same.
inline void keep_digest(LineSource& source) { source.digesting = true; }

// Whether a read has met the end of the data.
bool at_end(const LineSource& source);

// Whether a read has failed.
bool read_failed(const LineSource& source);

// The byte-order mark the data begins with, reading its first bytes if no
// read has yet. A console is not checked. (A UTF-8 mark, EF BB BF, at the
// very start is dropped, as no part of a line.)
ByteOrderMark starting_mark(LineSource& source);

// Whether the source is a file whose first bytes (utf16_sample_size of them)
// read as UTF-16 without a mark, reading them if no read has yet. Pipes and
// devices are not looked at.
bool reads_as_unmarked_utf16(LineSource& source);

// Whether the source's whole data, read to its end (a Ctrl-Z ends it), holds
// no LF but a CR with more after it: lines ended with CR alone, as old Mac
// editors saved them, which read as one long line.
bool has_cr_line_ends(const LineSource& source);

// The text and number of the next kept line, or none at the end of the data
// or on a read error. Its text is without its line end (an LF, or a CR LF),
// or runs to the end of the data for a last line that has none, and is valid
// until the next read from `source`.
std::optional<KeptLine> read_kept_line(LineSource& source);

// Up to `most` kept lines into `lines`: the ones already whole among the
// bytes read, or else the next one, reading on. All stay valid until the
// next read from `source`. Yields their count: 0 at the end of the data or on
// a read error.
std::size_t read_kept_lines(LineSource& source, KeptLine* lines, std::size_t most);

// Hands back `line`, one of the last lines read_kept_lines yielded, and those
// after it: the next read yields them again.
void unread_lines_from(LineSource& source, const KeptLine& line);

// Whether the line is passed over: its first byte is '/' or 0x00 to 0x0D.
bool is_skipped_line(std::string_view line);

// Whether a line that is passed over looks like a text all the same: it
// begins with a tab, or with '/' not followed by '/' or '*'.
bool looks_like_passed_over_text(std::string_view line);

// The last passed-over text the source remembers with a number after
// `after` and before `before`, if any.
std::optional<PassedOverText> passed_over_between(const LineSource& source, std::uint64_t after,
                                                  std::uint64_t before);

// Of the passed-over texts the source remembers with a number after `after`
// and before `before`, the one nearest line `near`, if any.
std::optional<PassedOverText> passed_over_nearest(const LineSource& source, std::uint64_t after,
                                                  std::uint64_t before, std::uint64_t near);

// Releases the file and the memory, keeping what the source learnt (its
// error among it); yields the error closing reported, if any.
SystemError close(LineSource& source);

}  // namespace linemend

#endif  // LINEMEND_LINE_SOURCE_H_
