// Converting between UTF-16 and WTF-8, by hand: the system's converters
// replace unpaired surrogates, which is what WTF-8 is for.
#include "platform/wtf8.h"

namespace linemend {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// A surrogate is not turned away here: it takes the three-byte branch, so U+D800 becomes ED A0 80.
// A caller that wants plain UTF-8 must replace it first.
void append_wtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes the sequence at text[at], surrogates allowed, and moves `at` past
// it; a byte that starts no well-formed sequence is U+FFFD on its own.
char32_t next_code(std::string_view text, std::size_t& at) {
  // The lead is passed before any check, so each failure below uses up exactly one byte and the
  // callers' loops still advance.
  unsigned char lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  // 80 to C1 get length 0; F5 and above land in the 3 case, and the next test turns them away.
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() - at < length - 1) return replacement;
  // Keeps the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 0; i < length - 1; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return replacement;
    code = code << 6 | (next & 0x3F);
  }
  // Indexed by length: E0 80 80 decodes to 0, below 0x800, and is refused.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF) return replacement;  // overlong or too large
  at += length - 1;
  return code;
}

}  // namespace

std::string wtf8_from_utf16(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    // A high surrogate at the very end stays unpaired. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // U+1F600, and ++i skips the second unit.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    append_wtf8(out, code);
  }
  return out;
}

std::u16string utf16_from_wtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = next_code(text, at);
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      // U+1F600 less 0x10000 is 0xF600: the top ten bits give D83D, the low ten DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf8_from_wtf8(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = next_code(text, at);
    // Surrogates decode without error, so they are replaced here, after decoding.
    append_wtf8(out, is_surrogate(code) ? replacement : code);
  }
  return out;
}

}  // namespace linemend
