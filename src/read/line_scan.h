// Finding the line ends of a whole stretch of bytes at once: every LF as a bit
// of a mask, 64 bytes to a word, and the first Ctrl-Z in the same pass.
// line_scan.cpp holds the scan; its inner loop, mark_line_ends, comes from
// line_scan_sse2.cpp, line_scan_neon.cpp or line_scan_portable.cpp, which the
// build picks for the processor.
#ifndef LINEMEND_LINE_SCAN_H_
#define LINEMEND_LINE_SCAN_H_

#include <cstddef>
#include <cstdint>

namespace linemend {

// Bytes the scan may read past the end of a stretch: the buffer it reads
// must hold them, whatever their values.
constexpr std::size_t scan_slack = 64;

// Words of mask for a stretch of `size` bytes.
constexpr std::size_t line_end_words(std::size_t size) { return (size + 63) / 64; }

// Sets bit i % 64 of line_ends[i / 64] when data[i] is an LF and clears it
// otherwise, for the line_end_words(size) words. Yields the offset of the
// first Ctrl-Z (0x1A), or `size` when there is none; the bits from that
// offset on are clear.
std::size_t scan_line_ends(const char* data, std::size_t size, std::uint64_t* line_ends);

// The processor's part: sets bit i of line_ends[w] when data[64 * w + i] is an
// LF, for `words` words, and yields whether any of those bytes is a Ctrl-Z.
bool mark_line_ends(const char* data, std::size_t words, std::uint64_t* line_ends);

// The instruction set this build scans with: "sse2", "neon" or "portable".
extern const char* const line_scan_kind;

}  // namespace linemend

#endif  // LINEMEND_LINE_SCAN_H_
