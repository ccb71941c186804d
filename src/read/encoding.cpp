// Telling an input's encoding from its first bytes.
#include "read/encoding.h"

namespace linemend {

namespace {

// Whether `sample` reads as UTF-16 text with its code units in this order.
bool reads_as_utf16(std::string_view sample, bool big_endian) {
  std::size_t units = sample.size() / 2;
  std::size_t latin = 0, line_ends = 0, stray_line_feeds = 0;
  bool after_high_surrogate = false;
  for (std::size_t i = 0; i < units; ++i) {
    unsigned char first = static_cast<unsigned char>(sample[2 * i]);
    unsigned char second = static_cast<unsigned char>(sample[2 * i + 1]);
    unsigned unit = big_endian ? first << 8 | second : second << 8 | first;
    bool low_surrogate = unit >= 0xDC00 && unit <= 0xDFFF;
    if (after_high_surrogate != low_surrogate) return false;  // a surrogate out of its pair
    after_high_surrogate = unit >= 0xD800 && unit <= 0xDBFF;
    if (unit == 0x000A) {
      ++line_ends;
    } else if (unit < 0x20 ? unit != 0x09 && unit != 0x0D : unit >= 0x7F && unit < 0xA0) {
      return false;  // NUL or another control character: not text
    } else if (unit == 0xFFFE || unit == 0xFFFF) {
      return false;
    } else {
      if (first == 0x0A || second == 0x0A) ++stray_line_feeds;  // as in U+4E0A or U+0A15
    }
    if (unit >= 0x20 && unit < 0x100) ++latin;
  }
  return 4 * latin >= 3 * units || (line_ends > 0 && 2 * stray_line_feeds <= line_ends);
}

}  // namespace

ByteOrderMark starting_mark(std::string_view first) {
  using namespace std::string_view_literals;
  if (first.starts_with("\xFF\xFE\0\0"sv) || first.starts_with("\0\0\xFE\xFF"sv)) return ByteOrderMark::utf32;
  if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF")) return ByteOrderMark::utf16;
  if (first.starts_with("\xEF\xBB\xBF")) return ByteOrderMark::utf8;
  return ByteOrderMark::none;
}

bool looks_like_utf16(std::string_view sample, bool whole_file) {
  if (whole_file && sample.size() % 2 != 0) return false;  // half a code unit at the end
  if (sample.size() > utf16_sample_size) sample = sample.substr(0, utf16_sample_size);
  if (sample.size() / 2 < utf16_least_units) return false;
  return reads_as_utf16(sample, false) || reads_as_utf16(sample, true);
}

}  // namespace linemend
