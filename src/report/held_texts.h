// The texts the report holds of each file: those of the batch being taken,
// and a ring of the last ones, whose bytes it copies when a batch ends if a
// later judging may still look at them; and what it works out of each text,
// once.
#ifndef LINEMEND_REPORT_HELD_TEXTS_H_
#define LINEMEND_REPORT_HELD_TEXTS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/kept_line.h"
#include "report/report_tuning.h"
#include "report/text_features.h"

namespace linemend {

// A text's place in the ring of held texts.
constexpr std::uint64_t window_mask = report_window - 1;
static_assert((report_window & window_mask) == 0, "the ring's size is a power of two");

// A text the report holds, with what it worked out of it.
struct ReportText {
  std::uint64_t index = UINT64_MAX;  // which of the side's texts this is
  const char* data = nullptr;        // its bytes (the first feature_bytes)
  std::uint32_t size = 0;
  std::uint64_t line = 0;     // its line in the file

  bool signed_whole = false;  // the whole signature and the likenesses are worked out
  bool quick_known = false;   // the quick signature is worked out
  QuickSignature quick;       // of the whole text (at once for one longer than the bytes kept)
  std::uint8_t next_likeness = 0, previous_likeness = 0;
  TextSignature whole;
};

// A text signed as the report signs one it holds, without its bytes: an
// original sampled, or two texts joined.
struct SampledText {
  QuickSignature quick;
  TextSignature whole;
  std::uint8_t next_likeness = 0, previous_likeness = 0;
};

// One file's texts: those of the batch being taken, and a ring of the last
// ones, whose bytes are copied when a batch ends if they may still be needed.
struct ReportSide {
  const KeptLine* batch = nullptr;  // the batch being taken
  std::uint64_t batch_from = 0;     // the index of its first text
  std::uint64_t count = 0;          // texts taken, the batch's among them
  std::uint64_t bytes_from = 0;     // texts before this one and before the batch no longer have their bytes
  ReportText texts[report_window];
  char* copies[2] = {};  // room for the kept bytes, kept_bytes_room each; one in use, by turns
  int copies_in_use = 0;
};

// The most bytes a side keeps at once: the first feature_bytes of every text
// in its window.
constexpr std::size_t kept_bytes_room = report_window * feature_bytes;

// Whether text `index` of the side is in the batch being taken.
inline bool in_batch(const ReportSide& side, std::int64_t index) {
  return index >= static_cast<std::int64_t>(side.batch_from) && index < static_cast<std::int64_t>(side.count);
}

// A text of the batch taken into the ring: its bytes in place, a quick
// signature only for one longer than the bytes kept.
void take_from_batch(ReportSide& side, ReportText& text, std::uint64_t at);

// Text `index` of the side, with its bytes; nullptr when it is not held.
// Inline: the judging asks for texts many times a pair.
inline ReportText* held(ReportSide& side, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= side.count) return nullptr;
  std::uint64_t at = static_cast<std::uint64_t>(index);
  ReportText& text = side.texts[at & window_mask];
  if (in_batch(side, index)) {
    if (text.index != at) take_from_batch(side, text, at);
    return &text;
  }
  return text.index == at && at >= side.bytes_from ? &text : nullptr;
}

// The bytes of text `index` of the side that the report keeps of it (its
// first feature_bytes), without taking it from the batch; 0 when it is not
// held.
inline std::size_t held_size(const ReportSide& side, std::int64_t index) {
  if (in_batch(side, index)) {
    std::size_t size = side.batch[static_cast<std::uint64_t>(index) - side.batch_from].text.size();
    return size < feature_bytes ? size : feature_bytes;
  }
  if (index < 0 || static_cast<std::uint64_t>(index) >= side.count) return 0;
  std::uint64_t at = static_cast<std::uint64_t>(index);
  const ReportText& text = side.texts[at & window_mask];
  return text.index == at && at >= side.bytes_from ? text.size : 0;
}

// The bytes of a text held; none for nullptr.
inline std::string_view bytes_of(const ReportText* text) {
  return text == nullptr ? std::string_view() : std::string_view(text->data, text->size);
}

// The quick signature of a text held, worked out the first time.
inline const QuickSignature& quick_of_text(ReportText& text) {
  if (!text.quick_known) {
    text.quick = quick_signature(bytes_of(&text));
    text.quick_known = true;
  }
  return text.quick;
}

// The quick signature of text `index` of the side, the quick way while it is
// in the batch; false when the text is not held. Inline, as held is.
inline bool quick_of(ReportSide& side, std::int64_t index, QuickSignature& quick) {
  if (in_batch(side, index)) {
    quick = rough_quick_signature(side.batch[static_cast<std::uint64_t>(index) - side.batch_from].text);
    return true;
  }
  ReportText* text = held(side, index);
  if (text != nullptr) quick = quick_of_text(*text);
  return text != nullptr;
}

// Text `index` with its whole signature worked out; nullptr when not held.
ReportText* signed_text(ReportSide& side, std::int64_t index);

// Texts `at` and `at + 1` of the side joined with a space, as an editor
// joins two lines, signed as a text the report holds; false when either is
// not held or is longer than the bytes held of it.
bool joined_text(ReportSide& side, std::int64_t at, SampledText& joined);

// Whether texts `a` and `b` of `side` are the same, as far as the bytes
// held tell.
bool same_text(ReportSide& side, std::int64_t a, std::int64_t b);

// The line of text `index` of the side while the report remembers it, its
// bytes held or not; 0 when it does not.
std::uint64_t line_of(const ReportSide& side, std::int64_t index);

// Keeps the bytes of the texts a later batch may still look at, texts from
// `from` on, in the side's own memory, and lets the batch go.
void keep_bytes(ReportSide& side, std::int64_t from);

}  // namespace linemend

#endif  // LINEMEND_REPORT_HELD_TEXTS_H_
