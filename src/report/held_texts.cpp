// The texts the report holds: the batch's in place, the rest copied into
// the side's own memory when a batch ends, each signed once.
#include "report/held_texts.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace linemend {

// The slot may still hold a text report_window or more places older, which this overwrites. `at`
// must lie in the batch, as the subscript is not checked here; held looks first.
void take_from_batch(ReportSide& side, ReportText& text, std::uint64_t at) {
  const KeptLine& line = side.batch[at - side.batch_from];
  text.index = at;
  text.data = line.text.data();
  text.size = static_cast<std::uint32_t>(std::min(line.text.size(), feature_bytes));
  text.line = line.number;
  // A text longer than the bytes kept: its quick signature from the whole
  // text while it is here (its length and its end count). Any other's once
  // it is asked for.
  text.quick_known = line.text.size() > feature_bytes;
  if (text.quick_known) text.quick = quick_signature(line.text);
  // The slot's old signature and likenesses stay in it, so this flag is what makes signed_text
  // work them out anew.
  text.signed_whole = false;
}

ReportText* signed_text(ReportSide& side, std::int64_t index) {
  ReportText* text = held(side, index);
  if (text != nullptr && !text->signed_whole) {
    quick_of_text(*text);
    std::string_view bytes = bytes_of(text);
    text->whole = text_signature(bytes);
    // A neighbour that is not held is compared as an empty text.
    text->next_likeness = likeness_to_neighbour(bytes, bytes_of(held(side, index + 1)));
    text->previous_likeness = likeness_to_neighbour(bytes, bytes_of(held(side, index - 1)));
    text->signed_whole = true;
  }
  return text;
}

bool joined_text(ReportSide& side, std::int64_t at, SampledText& joined) {
  const ReportText* head = signed_text(side, at);
  const ReportText* tail = signed_text(side, at + 1);
  // A size of exactly feature_bytes is refused too, since it may be that of a text cut short. Each
  // part is thus at most feature_bytes - 1 long, and both fit `bytes` with the space between.
  if (head == nullptr || tail == nullptr || head->size >= feature_bytes || tail->size >= feature_bytes)
    return false;
  char bytes[2 * feature_bytes + 1];
  std::memcpy(bytes, head->data, head->size);
  bytes[head->size] = ' ';
  std::memcpy(bytes + head->size + 1, tail->data, tail->size);
  std::string_view text(bytes, head->size + 1 + tail->size);
  joined.quick = quick_signature(text);
  joined.whole = text_signature(text);
  joined.previous_likeness = head->previous_likeness;
  joined.next_likeness = tail->next_likeness;
  return true;
}

bool same_text(ReportSide& side, std::int64_t a, std::int64_t b) {
  ReportText* first = held(side, a);
  ReportText* second = held(side, b);
  return first != nullptr && second != nullptr &&
         quick_of_text(*first).log_length == quick_of_text(*second).log_length &&
         bytes_of(first) == bytes_of(second);
}

std::uint64_t line_of(const ReportSide& side, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= side.count) return 0;
  std::uint64_t at = static_cast<std::uint64_t>(index);
  // Read from the batch itself, as the ring takes a text only once held is asked for it.
  if (in_batch(side, index)) return side.batch[at - side.batch_from].number;
  const ReportText& text = side.texts[at & window_mask];
  return text.index == at ? text.line : 0;
}

void keep_bytes(ReportSide& side, std::int64_t from) {
  std::uint64_t start = static_cast<std::uint64_t>(std::max<std::int64_t>(from, 0));
  // Bytes let go earlier can't come back, and the ring has no older texts: were the window 8 and
  // the count 20, nothing before text 12 could be kept.
  start = std::max({start, side.bytes_from, side.count > report_window ? side.count - report_window : 0});
  ReportText* kept[report_window];
  std::size_t texts = 0;  // at most report_window, of feature_bytes at most: they fit kept_bytes_room
  for (std::uint64_t index = start; index < side.count; ++index) {
    // This also takes into the ring the batch's texts that nobody has asked for yet, while their
    // bytes are still there.
    ReportText* text = held(side, static_cast<std::int64_t>(index));
    if (text == nullptr) continue;
    kept[texts++] = text;
  }
  // Texts kept before may have their bytes in the room in use, so they are copied to the other one
  // and never onto each other.
  char* at = side.copies[1 - side.copies_in_use];
  for (std::size_t k = 0; k < texts; ++k) {
    std::memcpy(at, kept[k]->data, kept[k]->size);
    kept[k]->data = at;
    at += kept[k]->size;
  }
  assert(static_cast<std::size_t>(at - side.copies[1 - side.copies_in_use]) <= kept_bytes_room);
  side.copies_in_use = 1 - side.copies_in_use;
  side.bytes_from = start;
  side.batch = nullptr;
  // With batch_from equal to count, in_batch holds for no index, so the null batch is not read.
  side.batch_from = side.count;
}

}  // namespace linemend
