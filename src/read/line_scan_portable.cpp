// The scan's inner loop for any processor: eight bytes at a time in a 64-bit
// word, with the exact zero-byte test, each byte's result gathered into one
// bit by a multiply.
#include <bit>
#include <cstring>

#include "read/line_scan.h"

namespace linemend {

const char* const line_scan_kind = "portable";

namespace {

constexpr std::uint64_t ones = 0x0101010101010101, low_bits = 0x7F7F7F7F7F7F7F7F;

// Eight bytes, the first in the lowest byte of the word on any byte order.
std::uint64_t load_bytes(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= (word >> (8 * i) & 0xFF) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// 0x80 in each byte of `word` that equals `byte` (one copy in each byte), 0
// in the others; no borrow runs from one byte into the next.
std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t byte) {
  std::uint64_t x = word ^ byte;
  return ~(((x & low_bits) + low_bits) | x | low_bits);
}

// The 0x80 bits of the eight bytes as the eight low bits, first byte lowest.
std::uint64_t gather(std::uint64_t high_bits) { return (high_bits >> 7) * 0x0102040810204080 >> 56; }

}  // namespace

bool mark_line_ends(const char* data, std::size_t words, std::uint64_t* line_ends) {
  std::uint64_t any_ctrl_z = 0;
  for (std::size_t word = 0; word < words; ++word) {
    std::uint64_t mask = 0;
    for (int part = 0; part < 8; ++part) {
      std::uint64_t bytes = load_bytes(data + 64 * word + 8 * part);
      mask |= gather(equal_bytes(bytes, '\n' * ones)) << (8 * part);
      any_ctrl_z |= equal_bytes(bytes, 0x1A * ones);
    }
    line_ends[word] = mask;
  }
  return any_ctrl_z != 0;
}

}  // namespace linemend
