// Windows names through WTF-8 and back: every sequence of UTF-16 code units,
// unpaired surrogates included, comes back exactly.
#include "platform/wtf8.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using namespace linemend;

struct NameCase {
  const char* name;
  std::u16string units;  // as the command line holds it
  std::string wtf8;      // as the tool carries it
  std::string shown;     // as UTF-8 output shows it
};

const NameCase name_cases[] = {
    {"ascii", u"o.txt", "o.txt", "o.txt"},
    {"two and three byte forms", u"\u00e9\u043e\u7ffb", "\xc3\xa9\xd0\xbe\xe7\xbf\xbb",
     "\xc3\xa9\xd0\xbe\xe7\xbf\xbb"},
    {"a surrogate pair is one code point", u"\U0001F600.txt", "\xf0\x9f\x98\x80.txt", "\xf0\x9f\x98\x80.txt"},
    {"unpaired high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'},
     "a\xed\xa0\x80"
     "b",
     "a\xef\xbf\xbd"
     "b"},
    {"unpaired low surrogate", std::u16string{char16_t(0xDFFF)}, "\xed\xbf\xbf", "\xef\xbf\xbd"},
    {"low before high is two unpaired", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
     "\xed\xb0\x80\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"high surrogate at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xed\xaf\xbf", "x\xef\xbf\xbd"},
    // The edges of each range: the last code point before the surrogates,
    // the first and last surrogate, the first after them, the last of the
    // three-byte forms, the first and the last of the four-byte ones.
    {"U+D7FF", std::u16string{char16_t(0xD7FF)}, "\xed\x9f\xbf", "\xed\x9f\xbf"},
    {"U+D800 unpaired", std::u16string{char16_t(0xD800)}, "\xed\xa0\x80", "\xef\xbf\xbd"},
    {"U+E000", std::u16string{char16_t(0xE000)}, "\xee\x80\x80", "\xee\x80\x80"},
    {"U+FFFF", std::u16string{char16_t(0xFFFF)}, "\xef\xbf\xbf", "\xef\xbf\xbf"},
    {"U+10000", u"\U00010000", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
    {"U+10FFFF", u"\U0010FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class NameTable : public testing::TestWithParam<NameCase> {};

TEST_P(NameTable, RoundTripsExactly) {
  EXPECT_EQ(wtf8_from_utf16(GetParam().units), GetParam().wtf8);
  EXPECT_EQ(utf16_from_wtf8(GetParam().wtf8), GetParam().units);
  EXPECT_EQ(utf8_from_wtf8(GetParam().wtf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, NameTable, testing::ValuesIn(name_cases),
                         [](const auto& info) { return test_name(info.param.name); });

TEST(Wtf8Test, BytesBeyondTheRangesAreNoCodePoints) {
  const char16_t replacement = 0xFFFD;
  // 0x110000 would be F4 90 80 80: past the last code point, four bytes that
  // are no sequence.
  EXPECT_EQ(utf16_from_wtf8("\xf4\x90\x80\x80"), std::u16string(4, replacement));
  EXPECT_EQ(utf8_from_wtf8("\xf4\x90\x80\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  // Leads that never begin a sequence: C0 and C1 (overlong two-byte forms)
  // and F5 (beyond U+10FFFF).
  for (const char* lead : {"\xc0", "\xc1", "\xf5"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(lead)));
    std::string bytes = std::string(lead) + "\xbf";
    EXPECT_EQ(utf16_from_wtf8(bytes), std::u16string(2, replacement));
    EXPECT_EQ(utf16_from_wtf8(bytes + "\x80\x80"), std::u16string(bytes.size() + 2, replacement));
  }
  // An overlong three-byte form of a two-byte code point, and of a surrogate
  // in four bytes.
  EXPECT_EQ(utf16_from_wtf8("\xe0\x9f\xbf"), std::u16string(3, replacement));
  EXPECT_EQ(utf16_from_wtf8("\xf0\x8d\xa0\x80"), std::u16string(4, replacement));
}

TEST(Wtf8Test, BytesOfNoWellFormedSequenceBecomeReplacements) {
  const std::u16string two_replacements = {char16_t(0xFFFD), char16_t(0xFFFD)};
  EXPECT_EQ(utf16_from_wtf8("\xff\xfe"), two_replacements);
  EXPECT_EQ(utf16_from_wtf8("\xc0\x80"), two_replacements);  // overlong NUL
  EXPECT_EQ(utf16_from_wtf8("\xe2\x82"), two_replacements);  // cut short
  EXPECT_EQ(utf16_from_wtf8("\xf5\x80\x80\x80x").back(), u'x');
  EXPECT_EQ(utf8_from_wtf8("a\xffz"), "a\xef\xbf\xbdz");
}

}  // namespace
