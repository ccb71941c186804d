// What the reader hands on of each line, for every layer that takes lines:
// the pairing, the writer and the report. Plain records, nothing more.
#ifndef LINEMEND_KEPT_LINE_H_
#define LINEMEND_KEPT_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace linemend {

// Readable bytes that follow every line the reader hands out, whatever their
// values, so that a copy may move a fixed number of bytes past its end.
constexpr std::size_t line_slack = 64;

// A kept line: its text, without its line end, and its 1-based number in the
// file (an LF, or a CR LF, ends a line; a lone CR does not).
struct KeptLine {
  std::string_view text;
  std::uint64_t number = 0;
};

// A line passed over that may have been meant as a text: it begins with a
// tab, or with '/' not followed by '/' or '*'.
struct PassedOverText {
  std::uint64_t number = 0;
  char first = 0;  // '\t' or '/'
};

}  // namespace linemend

#endif  // LINEMEND_KEPT_LINE_H_
