// WTF-8: UTF-8 that also carries unpaired UTF-16 surrogates, each as the
// three bytes any other code point of its range would take. Windows names may
// hold such surrogates; carried as WTF-8 they reach the system unchanged.
#ifndef LINEMEND_WTF8_H_
#define LINEMEND_WTF8_H_

#include <string>
#include <string_view>

namespace linemend {

// UTF-16 code units as WTF-8: a surrogate pair as its one code point, an
// unpaired surrogate as itself.
std::string wtf8_from_utf16(std::u16string_view text);

// WTF-8 back to the UTF-16 code units it came from. A byte that does not
// belong to a well-formed sequence becomes U+FFFD.
std::u16string utf16_from_wtf8(std::string_view text);

// WTF-8 as UTF-8 for display: an unpaired surrogate, or a byte that does not
// belong to a well-formed sequence, becomes U+FFFD.
std::string utf8_from_wtf8(std::string_view text);

}  // namespace linemend

#endif  // LINEMEND_WTF8_H_
