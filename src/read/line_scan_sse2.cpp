// The scan's inner loop with SSE2, which every x86-64 processor has: 16 bytes
// compared at a time, four compares making one 64-bit mask.
#include <emmintrin.h>

#include "read/line_scan.h"

namespace linemend {

const char* const line_scan_kind = "sse2";

namespace {

std::uint64_t bits_of(__m128i matches, int shift) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches))) << shift;
}

}  // namespace

bool mark_line_ends(const char* data, std::size_t words, std::uint64_t* line_ends) {
  const __m128i lf = _mm_set1_epi8('\n'), ctrl_z = _mm_set1_epi8(0x1A);
  __m128i any_ctrl_z = _mm_setzero_si128();
  for (std::size_t word = 0; word < words; ++word) {
    const __m128i* at = reinterpret_cast<const __m128i*>(data + 64 * word);
    __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
    __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
    line_ends[word] = bits_of(_mm_cmpeq_epi8(a, lf), 0) | bits_of(_mm_cmpeq_epi8(b, lf), 16) |
                      bits_of(_mm_cmpeq_epi8(c, lf), 32) | bits_of(_mm_cmpeq_epi8(d, lf), 48);
    __m128i ab = _mm_or_si128(_mm_cmpeq_epi8(a, ctrl_z), _mm_cmpeq_epi8(b, ctrl_z));
    __m128i cd = _mm_or_si128(_mm_cmpeq_epi8(c, ctrl_z), _mm_cmpeq_epi8(d, ctrl_z));
    any_ctrl_z = _mm_or_si128(any_ctrl_z, _mm_or_si128(ab, cd));
  }
  return _mm_movemask_epi8(any_ctrl_z) != 0;
}

}  // namespace linemend
