// The scan of a stretch: whole words of 64 bytes marked by the processor's
// loop, then the bits past the end, or from the first Ctrl-Z on, cleared.
#include "read/line_scan.h"

#include <cstring>

namespace linemend {

std::size_t scan_line_ends(const char* data, std::size_t size, std::uint64_t* line_ends) {
  std::size_t words = line_end_words(size);
  std::size_t kept = size;
  // A Ctrl-Z is rare, and the bytes past the end may hold one: look exactly.
  if (mark_line_ends(data, words, line_ends)) {
    if (const void* stop = std::memchr(data, 0x1A, size))
      kept = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
  }
  if (kept % 64 != 0) line_ends[kept / 64] &= (std::uint64_t{1} << kept % 64) - 1;
  for (std::size_t word = line_end_words(kept); word < words; ++word) line_ends[word] = 0;
  return kept;
}

}  // namespace linemend
