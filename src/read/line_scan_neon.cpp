// The scan's inner loop with NEON, which every arm64 processor has: 16 bytes
// compared at a time, each match given its bit of a byte, and pairwise adds
// folding four compares into one 64-bit mask.
#include <arm_neon.h>

#include "read/line_scan.h"

namespace linemend {

const char* const line_scan_kind = "neon";

namespace {

// Bit i % 8 for byte i of each compare, folded into 16 bits a compare.
std::uint64_t bits_of(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
  static const std::uint8_t bit_of_byte[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t bits = vld1q_u8(bit_of_byte);
  uint8x16_t ab = vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits));
  uint8x16_t cd = vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits));
  uint8x16_t abcd = vpaddq_u8(ab, cd);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
}

}  // namespace

bool mark_line_ends(const char* data, std::size_t words, std::uint64_t* line_ends) {
  const uint8x16_t lf = vdupq_n_u8('\n'), ctrl_z = vdupq_n_u8(0x1A);
  uint8x16_t any_ctrl_z = vdupq_n_u8(0);
  for (std::size_t word = 0; word < words; ++word) {
    const std::uint8_t* at = reinterpret_cast<const std::uint8_t*>(data + 64 * word);
    uint8x16_t a = vld1q_u8(at), b = vld1q_u8(at + 16), c = vld1q_u8(at + 32), d = vld1q_u8(at + 48);
    line_ends[word] = bits_of(vceqq_u8(a, lf), vceqq_u8(b, lf), vceqq_u8(c, lf), vceqq_u8(d, lf));
    uint8x16_t ab = vorrq_u8(vceqq_u8(a, ctrl_z), vceqq_u8(b, ctrl_z));
    uint8x16_t cd = vorrq_u8(vceqq_u8(c, ctrl_z), vceqq_u8(d, ctrl_z));
    any_ctrl_z = vorrq_u8(any_ctrl_z, vorrq_u8(ab, cd));
  }
  return vmaxvq_u8(any_ctrl_z) != 0;
}

}  // namespace linemend
