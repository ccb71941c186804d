// Taking a text's signature. The quick part reads a few bytes at either end;
// the whole signature reads the text twice, once byte by byte for marks and
// placeholders, once word by word.
#include "report/text_features.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace linemend {

namespace {

// 64 ln(n + 4).
std::int16_t log_length_of(double length) {
  return static_cast<std::int16_t>(std::lround(64.0 * std::log(length + 4.0)));
}

// End classes: 0 another character, 1 nothing, then . : ? ! ) ] " ' > ; , and
// an ellipsis.
constexpr std::string_view end_marks = ".:?!)]\"'>;,";
constexpr std::uint8_t ellipsis_class = 13;

// The end class of ASCII byte `c`.
std::uint8_t ascii_end_class(unsigned char c) {
  std::size_t at = end_marks.find(static_cast<char>(c));
  return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(2 + at);
}

// The end class of `text`, which has no trailing space or "\n": full-width
// and other scripts' marks count as their ASCII kin.
std::uint8_t end_class(std::string_view text) {
  if (text.empty()) return 1;
  unsigned char last = static_cast<unsigned char>(text.back());
  std::size_t size = text.size();
  auto byte_before = [&](std::size_t back) -> std::uint32_t {
    return size > back ? static_cast<unsigned char>(text[size - 1 - back]) : 0x100;
  };
  if (last < 0x80) {
    if (last == '.' && byte_before(1) == '.' && byte_before(2) == '.') return ellipsis_class;
    return ascii_end_class(last);
  }
  // The wide marks, by their last two or three bytes: full-width (and
  // ideographic) punctuation, the Arabic question mark, the ellipsis.
  if (byte_before(1) == 0xd8 && last == 0x9f) return ascii_end_class('?');
  switch (byte_before(2) << 16 | byte_before(1) << 8 | last) {
    case 0xe280a6: return ellipsis_class;
    case 0xe38082: case 0xefbc8e: return ascii_end_class('.');
    case 0xefbc9a: return ascii_end_class(':');
    case 0xefbc9f: return ascii_end_class('?');
    case 0xefbc81: return ascii_end_class('!');
    case 0xe3808d: case 0xefbc89: return ascii_end_class(')');
    default: return 0;
  }
}

// Whether the text ends in the two bytes "\\n", an escaped line end.
bool ends_in_escaped_line_end(std::string_view text) {
  return text.size() >= 2 && text[text.size() - 1] == 'n' && text[text.size() - 2] == '\\';
}

void drop_trailing_spaces(std::string_view& text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
}

bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alphanumeric(unsigned char c) { return is_letter(c) || is_digit(c); }

// FNV-1a, the hash of every piece a signature keeps.
constexpr std::uint32_t hash_start = 2166136261u;
std::uint32_t hash_on(std::uint32_t hash, unsigned char c) { return (hash ^ c) * 16777619u; }

// The hash of a placeholder, a tag or a number, ASCII letters in either case
// alike: a translation written in capitals keeps its %s as %S, its <b> as <B>.
std::uint32_t hash_of(std::string_view piece) {
  std::uint32_t hash = hash_start;
  for (char c : piece) hash = hash_on(hash, static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c));
  return hash;
}

// A multiset of pieces, by their hashes, as one hash that does not depend on
// their order; 0 for none.
struct PieceSet {
  std::uint32_t hashes[32];
  int count = 0;
  void add(std::string_view piece) {
    if (count < 32) hashes[count++] = hash_of(piece);
  }
  std::uint32_t hash() {
    if (count == 0) return 0;
    std::sort(hashes, hashes + count);
    std::uint32_t hash = hash_start;
    for (int i = 0; i < count; ++i)
      for (int shift = 0; shift < 32; shift += 8)
        hash = hash_on(hash, static_cast<unsigned char>(hashes[i] >> shift));
    return hash | 1;
  }
};

// The length of the printf conversion at text[at] ('%'), 0 when none; its
// conversion letter goes to `letter` ('%' for "%%").
std::size_t printf_conversion(std::string_view text, std::size_t at, char& letter) {
  std::size_t i = at + 1, n = text.size();
  auto digits = [&] {
    while (i < n && is_digit(static_cast<unsigned char>(text[i]))) ++i;
  };
  std::size_t position = i;
  digits();
  if (i > position && i < n && text[i] == '$') {
    ++i;
  } else {
    i = position;
  }
  while (i < n && std::string_view("-+ #0'").find(text[i]) != std::string_view::npos) ++i;
  if (i < n && text[i] == '*')
    ++i;
  else
    digits();
  if (i < n && text[i] == '.') {
    ++i;
    if (i < n && text[i] == '*')
      ++i;
    else
      digits();
  }
  for (std::string_view length : {"hh", "ll", "I64", "I32", "h", "l", "j", "z", "t", "L", "q", "I"}) {
    if (text.substr(i).starts_with(length)) {
      i += length.size();
      break;
    }
  }
  // The conversions in either case: capitals make %s %S.
  if (i < n && std::string_view("diouxXeEfFgGaAcCsSpPnNmMDIOU%").find(text[i]) != std::string_view::npos) {
    letter = text[i];
    return i + 1 - at;
  }
  return 0;
}

// The length of the markup at text[at] ('<' or '&'), 0 when none; the piece
// kept goes to `piece`: the tag's name with its '<' (and '/'), or the entity.
std::size_t markup(std::string_view text, std::size_t at, std::string_view& piece) {
  std::size_t n = text.size(), i = at + 1;
  if (text[at] == '<') {
    if (i < n && text[i] == '/') ++i;
    if (i >= n || !is_letter(static_cast<unsigned char>(text[i]))) return 0;
    std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::size_t name_end = text.find(' ', at);
    piece = text.substr(at, std::min(name_end, close + 1) - at);
    return close + 1 - at;
  }
  if (i < n && text[i] == '#') {
    ++i;
    while (i < n && is_digit(static_cast<unsigned char>(text[i]))) ++i;
  } else {
    while (i < n && is_letter(static_cast<unsigned char>(text[i]))) ++i;
  }
  if (i == at + 1 || i >= n || text[i] != ';' || text[i - 1] == '#') return 0;
  piece = text.substr(at, i + 1 - at);
  return i + 1 - at;
}

// The punctuation a signature counts.
constexpr std::string_view counted_marks = ",()\"'-/:;[]";

// What each byte is to the signature: a letter (upper-case too), a digit, a
// byte that joins a word-like token (_ . - / :), a byte that may begin a
// placeholder, markup, an escape or a mnemonic, and which counted
// punctuation mark it is (counted_marks.size() for none).
constexpr std::uint8_t byte_letter = 1, byte_upper = 2, byte_digit = 4, byte_joining = 8, byte_mark = 16;
struct FeatureBytes {
  std::uint8_t kind[256];
  std::uint8_t counted[256];
  FeatureBytes() {
    for (int c = 0; c < 256; ++c) {
      std::uint8_t kind_of = 0;
      if (is_letter(static_cast<unsigned char>(c))) kind_of |= byte_letter;
      if (c >= 'A' && c <= 'Z') kind_of |= byte_upper;
      if (is_digit(static_cast<unsigned char>(c))) kind_of |= byte_digit;
      if (std::string_view("_.-/:").find(static_cast<char>(c)) != std::string_view::npos) kind_of |= byte_joining;
      if (std::string_view("%{$<&\\_").find(static_cast<char>(c)) != std::string_view::npos) kind_of |= byte_mark;
      kind[c] = kind_of;
      std::size_t at = counted_marks.find(static_cast<char>(c));
      counted[c] = static_cast<std::uint8_t>(at == std::string_view::npos ? counted_marks.size() : at);
    }
  }
};
const FeatureBytes feature_bytes_of;

// Marks, placeholders, markup and punctuation, byte by byte.
void take_marks(std::string_view text, TextSignature& signature) {
  PieceSet placeholders, tags;
  unsigned counts[counted_marks.size() + 1] = {};
  for (std::size_t i = 0, n = text.size(); i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    ++counts[feature_bytes_of.counted[c]];
    if (!(feature_bytes_of.kind[c] & byte_mark)) continue;
    bool letter_next = i + 1 < n && is_letter(static_cast<unsigned char>(text[i + 1]));
    std::size_t length = 0;
    std::string_view piece;
    if (c == '%') {
      char letter = 0;
      length = printf_conversion(text, i, letter);
      if (length > 0 && letter != '%') placeholders.add(std::string_view(&text[i + length - 1], 1));
    } else if (c == '{') {
      std::size_t close = i + 1;
      while (close < n && (is_alphanumeric(static_cast<unsigned char>(text[close])) || text[close] == '_'))
        ++close;
      if (close < n && text[close] == '}') {
        length = close + 1 - i;
        placeholders.add(text.substr(i, length));
      }
    } else if (c == '$') {
      std::size_t at = i + 1;
      bool braced = at < n && text[at] == '{';
      if (braced) ++at;
      std::size_t name = at;
      while (at < n && (is_alphanumeric(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
      if (at > name && !is_digit(static_cast<unsigned char>(text[name]))) {
        if (braced && at < n && text[at] == '}') ++at;
        length = at - i;
        placeholders.add(text.substr(i, length));
      }
    } else if (c == '<' || c == '&') {
      length = markup(text, i, piece);
      if (length > 0) tags.add(piece);
      if (c == '&' && length == 0 && letter_next) signature.mnemonics |= 2;
    } else if (c == '\\' && i + 1 < n && text[i + 1] == 'n') {
      if (signature.escapes < 15) ++signature.escapes;
      length = 2;
    } else if (c == '_' && letter_next) {
      signature.mnemonics |= 1;
    }
    if (length > 1) {
      // The marks inside count too.
      for (std::size_t k = i + 1; k < i + length; ++k) ++counts[feature_bytes_of.counted[static_cast<unsigned char>(text[k])]];
      i += length - 1;
    }
  }
  signature.placeholder_hash = placeholders.hash();
  signature.tag_hash = tags.hash();
  for (std::size_t at = 0; at < counted_marks.size(); ++at)
    signature.punctuation |= std::min(counts[at], 3u) << (2 * at);
}

// A bit for a piece's hash, from its high bits.
std::uint64_t hashed_bit(std::uint32_t hash) { return std::uint64_t{1} << ((hash * 0x9E3779B1u) >> 26); }

// Words and numbers, token by token: a token is a run of letters, digits and
// . _ - / : that begins and ends with a letter or digit. A name is a token of
// three bytes or more with a digit, a joining byte, or an upper-case letter
// after its first.
void take_words(std::string_view text, TextSignature& signature) {
  PieceSet numbers;
  const std::uint8_t* kind = feature_bytes_of.kind;
  for (std::size_t i = 0, n = text.size(); i < n;) {
    if (!(kind[static_cast<unsigned char>(text[i])] & (byte_letter | byte_digit))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && (kind[static_cast<unsigned char>(text[end])] & (byte_letter | byte_digit | byte_joining))) ++end;
    while (!(kind[static_cast<unsigned char>(text[end - 1])] & (byte_letter | byte_digit))) --end;
    std::uint32_t token_hash = hash_start, run_hash = hash_start, grams = 0;
    // The kinds of the token's bytes after its first, and a first digit.
    std::uint8_t seen = kind[static_cast<unsigned char>(text[i])] & byte_digit;
    std::size_t run = 0;    // length of the run of letters or of digits so far
    bool letters = false;
    std::size_t digits_from = i;
    for (std::size_t at = i; at <= end; ++at) {
      std::uint8_t kind_of = at < end ? kind[static_cast<unsigned char>(text[at])] : 0;
      bool letter = kind_of & byte_letter, digit = kind_of & byte_digit;
      if (run > 0 && (at == end || letter != letters || !(letter || digit))) {
        // A run ends: a word of letters, or a number.
        if (letters && run >= 3) signature.words |= hashed_bit(run_hash);
        if (!letters) numbers.add(text.substr(digits_from, run));
        run = 0;
      }
      if (at == end) break;
      unsigned char c = static_cast<unsigned char>(text[at]);
      token_hash = hash_on(token_hash, c);
      if (at > i) seen |= kind_of;
      if (letter || digit) {
        if (run == 0) {
          letters = letter;
          run_hash = hash_start;
          grams = 0;
          digits_from = at;
        }
        ++run;
        run_hash = hash_on(run_hash, c);
        if (letter) {
          grams = grams << 8 | (c | 0x20);
          if (run >= 4) signature.grams |= hashed_bit(grams);
        }
      }
    }
    if (end - i >= 3 && (seen & (byte_digit | byte_joining | byte_upper))) signature.names |= hashed_bit(token_hash);
    i = end;
  }
  signature.number_hash = numbers.hash();
}

// neither / the same / one only / both, differing
int agreement(std::uint32_t a, std::uint32_t b) {
  return a == 0 && b == 0 ? 0 : a == b ? 1 : a == 0 || b == 0 ? 2 : 3;
}

int bits(std::uint64_t word) { return std::popcount(word); }

}  // namespace

ByteClasses::ByteClasses() {
  for (int c = 0; c < 256; ++c) {
    first[c] = c == ' ' ? 1 : c >= 'A' && c <= 'Z' ? 1 << 3 : c >= 'a' && c <= 'z' ? 2 << 3 : 0;
    // Of the bytes a multi-byte character ends in, only those that end a
    // wide mark need the bytes before them looked at.
    last[c] = c == ' ' || std::string_view("\x81\x82\x89\x8d\x8e\x9a\x9f\xa6").find(static_cast<char>(c)) !=
                                std::string_view::npos
                  ? uncommon_end
              : c >= 0x80 ? 0
                          : ascii_end_class(static_cast<unsigned char>(c));
  }
  for (int n = 0; n < 1024; ++n) log_lengths[n] = log_length_of(n);
}

const ByteClasses byte_classes;

QuickSignature quick_signature(std::string_view text) {
  QuickSignature quick;
  quick.log_length =
      text.size() < 1024 ? byte_classes.log_lengths[text.size()] : log_length_of(static_cast<double>(text.size()));
  if (text.empty()) {
    quick.end = 1;
    return quick;
  }
  quick.marks = byte_classes.first[static_cast<unsigned char>(text[0])];
  bool escaped_line_end = ends_in_escaped_line_end(text);
  if (escaped_line_end) text.remove_suffix(2);
  bool trailing_space = text.ends_with(' ');
  drop_trailing_spaces(text);
  if (ends_in_escaped_line_end(text)) {
    text.remove_suffix(2);
    drop_trailing_spaces(text);
  }
  quick.end = end_class(text);
  quick.marks |= static_cast<std::uint8_t>((trailing_space ? 2 : 0) | (escaped_line_end ? 4 : 0));
  return quick;
}

TextSignature text_signature(std::string_view text) {
  TextSignature signature;
  text = text.substr(0, feature_bytes);
  take_marks(text, signature);
  take_words(text, signature);
  return signature;
}

std::uint8_t likeness_to_neighbour(std::string_view text, std::string_view neighbour) {
  std::size_t common = 0, most = std::min(text.size(), neighbour.size());
  while (common < most && text[common] == neighbour[common]) ++common;
  if (common == 0) return 0;
  if (4 * common < text.size()) return 1;
  return 5 * common < 3 * text.size() ? 2 : 3;
}

void feature_classes(const QuickSignature& original_quick, const TextSignature& original,
                     std::uint8_t original_next, std::uint8_t original_previous,
                     const QuickSignature& translation_quick, const TextSignature& translation,
                     std::uint8_t translation_next, std::uint8_t translation_previous, int length_step,
                     int* classes) {
  classes[feature_length] = length_class(length_step);
  classes[feature_end] = end_agreement(original_quick.end, translation_quick.end);
  classes[feature_spaces] = (original_quick.marks ^ translation_quick.marks) & 7;
  classes[feature_case] = 3 * (original_quick.marks >> 3) + (translation_quick.marks >> 3);
  classes[feature_placeholders] = agreement(original.placeholder_hash, translation.placeholder_hash);
  classes[feature_escapes] = agreement(original.escapes, translation.escapes);
  classes[feature_tags] = agreement(original.tag_hash, translation.tag_hash);
  classes[feature_numbers] = agreement(original.number_hash, translation.number_hash);
  classes[feature_mnemonics] = 4 * original.mnemonics + translation.mnemonics;
  int shared = bits(original.names & translation.names), all = bits(original.names | translation.names);
  classes[feature_names] = all == 0 ? 16 : 4 * std::min(shared, 3) + std::min(all - shared, 3);
  shared = bits(original.grams & translation.grams);
  all = bits(original.grams | translation.grams);
  classes[feature_grams] = all == 0 ? 25 : 5 * std::min(shared, 4) + std::min((all - shared) / 4, 4);
  classes[feature_words] =
      (original.words | translation.words) == 0 ? 4 : std::min(bits(original.words & translation.words), 3);
  int differing = 0;
  for (int at = 0; at < 11; ++at)
    differing += ((original.punctuation >> (2 * at)) & 3) != ((translation.punctuation >> (2 * at)) & 3);
  classes[feature_punctuation] = differing;
  classes[feature_next_likeness] = 4 * original_next + translation_next;
  classes[feature_previous_likeness] = 4 * original_previous + translation_previous;
}

}  // namespace linemend
