// What translators leave alone in a text, as a small signature: the end
// punctuation, spaces at either end, placeholders, escapes, markup, numbers,
// names, and so on; and how two signatures agree, feature by feature, as the
// classes the pairing report's odds are measured in. Pure code over bytes.
#ifndef LINEMEND_TEXT_FEATURES_H_
#define LINEMEND_TEXT_FEATURES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace linemend {

// The bytes of a text the features are taken from; the rest of a longer
// text counts in its length only.
constexpr std::size_t feature_bytes = 4096;

// The cheap part of a signature, from a text's length and its last and first
// bytes: what every pair is judged by.
struct QuickSignature {
  std::int16_t log_length = 0;  // 64 ln(length + 4): 16 to a step of the length odds
  std::uint8_t end = 0;         // the end class
  std::uint8_t marks = 0;       // leading space, trailing space, ends in "\n" (bits 0-2); first letter's case
                                // (bits 3-4: 0 none, 1 upper, 2 lower)
};

// Units of QuickSignature::log_length to a step of the length odds.
constexpr int length_step_units = 16;

// The end punctuation classes, full-width marks counted as their ASCII kin.
constexpr int end_classes = 16;

// What the first and the last byte of a text tell at once: for a first
// byte, a leading space and the case (marks bits); for a last byte, its end
// class, or uncommon_end when the bytes before it must be looked at.
constexpr std::uint8_t uncommon_end = 0xFF;
struct ByteClasses {
  std::uint8_t first[256], last[256];
  std::int16_t log_lengths[1024];  // log_length for the lengths most texts have
  ByteClasses();
};
extern const ByteClasses byte_classes;

// The quick signature of `text`, exactly.
QuickSignature quick_signature(std::string_view text);

// Nearly the quick signature, the quickest way: the same for a text of
// fewer than 1024 bytes whose last byte is neither a space nor one a wide
// mark (full-width punctuation, an ellipsis) may end in, but for
// an escaped line end ("\\n") or an ellipsis ("...") at its end, which it
// takes for a letter 'n' and a full stop.
inline QuickSignature rough_quick_signature(std::string_view text) {
  std::size_t size = text.size();
  if (size - 1 >= 1023) return quick_signature(text);
  std::uint8_t end = byte_classes.last[static_cast<unsigned char>(text[size - 1])];
  if (end == uncommon_end) return quick_signature(text);
  QuickSignature quick;
  quick.log_length = byte_classes.log_lengths[size];
  quick.end = end;
  quick.marks = byte_classes.first[static_cast<unsigned char>(text[0])];
  return quick;
}

// The whole signature of a text.
struct TextSignature {
  std::uint32_t placeholder_hash =
      0;                          // the placeholders (%s, %1$d, {0}, $NAME) as a sorted multiset; 0: none
  std::uint32_t tag_hash = 0;     // markup tags and entities; 0: none
  std::uint32_t number_hash = 0;  // the runs of digits; 0: none
  std::uint64_t names = 0;        // words such as GTK, UTF-8, D-Bus, /usr/bin (hashed bits)
  std::uint64_t grams = 0;        // four-letter pieces of ASCII words, lower-cased (hashed bits)
  std::uint64_t words = 0;        // ASCII words of three letters or more (hashed bits)
  std::uint32_t punctuation = 0;  // counts of , ( ) " ' - / : ; [ ], two bits each, at most 3
  std::uint8_t escapes = 0;       // "\n" escapes, at most 15
  std::uint8_t mnemonics = 0;     // bit 0: '_' before a letter, bit 1: '&' before a letter
};

// The whole signature of `text` (its first feature_bytes).
TextSignature text_signature(std::string_view text);

// How alike a text is to its neighbour in its own file: the length of their
// common start, against the text's length, in four steps (0: none at all).
std::uint8_t likeness_to_neighbour(std::string_view text, std::string_view neighbour);

// The classes of agreement between an original's and a translation's
// signatures, one per feature; each indexes that feature's odds.
enum Feature {
  feature_length,             // the log length ratio against the file's own, in 25 steps
  feature_end,                // end class, and whether both have it (2 x 16)
  feature_spaces,             // leading and trailing spaces, and an escaped line end, alike or not (8)
  feature_case,               // the first letter's case on either side (9)
  feature_placeholders,       // neither, the same, one only, different (4)
  feature_escapes,            // the count of "\n" escapes, as placeholders (4)
  feature_tags,               // (4)
  feature_numbers,            // (4)
  feature_mnemonics,          // on either side (16)
  feature_names,              // shared and unshared bits (17)
  feature_grams,              // shared and unshared bits (26)
  feature_words,              // shared bits (5)
  feature_punctuation,        // how many of the counts differ (12)
  feature_next_likeness,      // likeness to the next text on either side (16)
  feature_previous_likeness,  // likeness to the text before on either side (16)
  feature_count,
};

// The most classes a feature has.
constexpr int most_classes = 32;

// The length class of a pair whose log length ratio, less the file's own, is
// `length_step` (in log_length units).
inline int length_class(int length_step) {
  int step =
      (length_step + (length_step >= 0 ? length_step_units / 2 : -length_step_units / 2)) / length_step_units;
  return (step < -12 ? -12 : step > 12 ? 12 : step) + 12;
}

// The class of the end punctuation's agreement.
inline int end_agreement(int original_end, int translation_end) {
  return (original_end == translation_end ? 0 : end_classes) + original_end;
}

// The classes of every feature, for two texts whose quick and whole
// signatures and likenesses (next, previous) are given.
void feature_classes(const QuickSignature& original_quick, const TextSignature& original,
                     std::uint8_t original_next, std::uint8_t original_previous,
                     const QuickSignature& translation_quick, const TextSignature& translation,
                     std::uint8_t translation_next, std::uint8_t translation_previous, int length_step,
                     int* classes);

}  // namespace linemend

#endif  // LINEMEND_TEXT_FEATURES_H_
