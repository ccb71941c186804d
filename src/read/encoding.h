// What the first bytes of an input say of its encoding: a byte-order mark,
// or text that reads as UTF-16 without one. Pure functions over bytes.
#ifndef LINEMEND_ENCODING_H_
#define LINEMEND_ENCODING_H_

#include <cstddef>
#include <string_view>

namespace linemend {

// The byte-order mark an input begins with.
enum class ByteOrderMark {
  none,
  utf8,   // EF BB BF: no part of the first line
  utf16,  // FF FE or FE FF
  utf32,  // FF FE 00 00 or 00 00 FE FF
};

// The most bytes a mark takes: what must be read before it can be told.
constexpr std::size_t longest_mark = 4;

// The mark at the start of `first`, the first bytes of an input (all of
// them when there are fewer than longest_mark).
ByteOrderMark starting_mark(std::string_view first);

// Bytes looked at to tell UTF-16 without a mark.
constexpr std::size_t utf16_sample_size = 4096;

// The fewest code units that can tell UTF-16 without a mark.
constexpr std::size_t utf16_least_units = 8;

// Whether `sample`, the first bytes of an input without a mark (the whole
// input when `whole_file`), reads as UTF-16 text in either byte order: at
// least utf16_least_units code units, an even count of bytes in a whole
// file, units that are all characters of text (no NUL, no other control but
// tab, CR and LF, surrogates in pairs), and either three quarters of them
// printable Latin-1 (a byte of 0 beside each letter) or line ends of their
// own (0x000A units) that outnumber twice the LF bytes found inside other
// units. UTF-8 and ANSI text, which holds no 0 byte in the place of a
// character's half, never does; nor do a few bytes that happen to.
bool looks_like_utf16(std::string_view sample, bool whole_file);

}  // namespace linemend

#endif  // LINEMEND_ENCODING_H_
