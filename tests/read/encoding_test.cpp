// Telling an input's encoding from its first bytes: marks, and UTF-16
// without one, which must never be seen in UTF-8 or ANSI text.
#include "read/encoding.h"

#include <glob.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "test_support.h"

namespace {

using namespace linemend;
using namespace std::string_literals;

TEST(EncodingTest, MarksAreToldByTheirFirstBytes) {
  const struct {
    std::string first;
    ByteOrderMark mark;
  } cases[] = {
      {"\xef\xbb\xbf", ByteOrderMark::utf8},   {"\xef\xbb\xbf// x", ByteOrderMark::utf8},
      {"\xff\xfe", ByteOrderMark::utf16},      {"\xfe\xff\0A"s, ByteOrderMark::utf16},
      {"\xff\xfeN\0"s, ByteOrderMark::utf16},  {"\xff\xfe\0\0"s, ByteOrderMark::utf32},
      {"\0\0\xfe\xff"s, ByteOrderMark::utf32}, {"\0\0\xff\xfe"s, ByteOrderMark::none},
      {"\xef\xbb", ByteOrderMark::none},       {"", ByteOrderMark::none},
      {"A\xff\xfe", ByteOrderMark::none},
  };
  for (const auto& c : cases) EXPECT_EQ(starting_mark(c.first), c.mark) << testing::PrintToString(c.first);
}

// `text` (UTF-8) as UTF-16 code units in the given byte order, no mark.
std::string utf16(const std::u16string& text, bool big_endian) {
  std::string out;
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(EncodingTest, Utf16WithoutAMarkIsSeenInEitherByteOrder) {
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"latin with crlf", u"New game\r\nContinue\r\nLoad game\r\n"},
      {"latin with lf", u"Neues Spiel\nFortsetzen\nSpiel laden\n"},
      {"latin, one line", u"Datei \u00f6ffnen"},
      {"cjk with crlf", u"\u65b0\u3057\u3044\u30b2\u30fc\u30e0\r\n\u7d9a\u304d\u304b\u3089\r\n"},
      {"cjk with lf and a U+xx0A unit",
       u"\u4e0a\u4e0b\u5de6\u53f3\n\u6587\u4ef6\u6253\u5f00\n\u4fdd\u5b58\n"},
      {"hangul", u"\uc0c8 \uac8c\uc784\n\uacc4\uc18d\n"},
      {"an astral character", u"\U0001F600 smile\n"},
  };
  for (const auto& c : cases) {
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (big_endian ? ", big-endian" : ", little-endian"));
      std::string bytes = utf16(c.text, big_endian);
      EXPECT_TRUE(looks_like_utf16(bytes, true));
      std::string long_text;
      while (long_text.size() < 3 * utf16_sample_size) long_text += bytes;
      EXPECT_TRUE(looks_like_utf16(long_text, false)) << "cut at any unit";
      EXPECT_TRUE(looks_like_utf16(long_text + "x", false)) << "an odd size beyond the sample";
    }
  }
}

TEST(EncodingTest, Utf8AndAnsiTextIsNeverUtf16) {
  const std::string cases[] = {
      "New game\r\nContinue\r\n",
      "Neues Spiel\nFortsetzen\n",
      "\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\n\xe7\xb6\x9a\xe3\x81\x8d\n",
      "Datei \xf6"
      "ffnen\r\n\xc4nderung\r\n",  // Windows-1252
      "AB",
      "A\0B\nC\0\n"s,  // lines holding NUL bytes
      "name\0value\r\nkey\0data\r\n"s,
      "\0\0\0\0"s,
      "A\n\0\n"s,
      "",
      "x",
  };
  for (const std::string& text : cases)
    EXPECT_FALSE(looks_like_utf16(text, true)) << testing::PrintToString(text);
}

// Text in a script of its own tells UTF-16 by its line ends (0x000A units),
// which must be at least twice the LF bytes found inside other units (as in
// U+4E0A): UTF-8 text with NUL bytes may look like units with an LF in them.
TEST(EncodingTest, Utf16LineEndsMustOutnumberStrayLineFeedsTwice) {
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    auto text = [&](int stray) {
      std::u16string units = u"\u65b0\u3057\u3044\u7d9a\u304d\u65b0\u3057\u3044\n\u7d9a\u304d\u65b0\u3057\n";
      for (int k = 0; k < stray; ++k) units.insert(units.begin() + 1, u'\u4e0a');
      return utf16(units, big_endian);
    };
    EXPECT_TRUE(looks_like_utf16(text(0), true));
    EXPECT_TRUE(looks_like_utf16(text(1), true)) << "two line ends, one stray LF: just enough";
    EXPECT_FALSE(looks_like_utf16(text(2), true)) << "two line ends, two stray LFs";
  }
}

// A few bytes with a NUL among them are no evidence of UTF-16; a real UTF-16
// file of one short line is.
TEST(EncodingTest, Utf16IsToldOnlyFromEnoughText) {
  const std::string one_line = utf16(u"Neues Spiel\r\n", false);
  EXPECT_TRUE(looks_like_utf16(one_line, true));
  EXPECT_TRUE(looks_like_utf16(utf16(u"Neues Spiel\r\n", true), true));
  EXPECT_TRUE(looks_like_utf16(utf16(u"Speicher", false), true)) << "eight units";
  EXPECT_FALSE(looks_like_utf16(utf16(u"Spieler", false), true)) << "seven units";
  EXPECT_FALSE(looks_like_utf16("\n\0a b//aaaa"s, true)) << "eleven bytes";
  EXPECT_FALSE(looks_like_utf16(one_line + "x", true)) << "half a unit at the end of the file";
  EXPECT_TRUE(looks_like_utf16(one_line + "x", false)) << "more of the file to come";
}

// The bytes the fault tests feed linemend: uniform, and rich in line ends,
// slashes, NUL and high bytes.
TEST(EncodingTest, RandomBytesAreNeverUtf16) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = random_bytes(random, utf16_sample_size, round % 2 == 0 ? "" : line_end_alphabet);
    EXPECT_FALSE(looks_like_utf16(bytes, false)) << "round " << round;
  }
}

// The machine's translation catalogs, made into files as a translator has
// them (one message a line, UTF-8): real text in many languages and scripts.
std::vector<std::string> catalog_texts(const std::string& path) {
  std::string data = read_test_file(path);
  std::vector<std::string> texts;
  auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    if (at + 4 <= data.size()) std::memcpy(&value, data.data() + at, 4);
    return value;
  };
  if (word(0) != 0x950412de) return texts;  // this machine's byte order only
  std::uint32_t count = word(8), originals = word(12), translations = word(16);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::uint32_t table : {originals, translations}) {
      std::uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
      if (offset + length > data.size()) return texts;
      std::string text = data.substr(offset, length);
      for (char& c : text)
        if (c == '\n' || c == '\0') c = ' ';
      texts.push_back(text);
    }
  }
  return texts;
}

TEST(EncodingTest, InstalledCatalogsAreNeverUtf16) {
  glob_t found;
  if (glob("/usr/share/locale/*/LC_MESSAGES/*.mo", 0, nullptr, &found) != 0)
    GTEST_SKIP() << "no catalogs installed";
  std::size_t files = 0;
  for (std::size_t i = 0; i < found.gl_pathc && files < 400; i += 1 + found.gl_pathc / 400) {
    std::string text;
    for (const std::string& line : catalog_texts(found.gl_pathv[i])) text += line + "\n";
    if (text.empty()) continue;
    ++files;
    EXPECT_FALSE(looks_like_utf16(text, true)) << found.gl_pathv[i];
  }
  globfree(&found);
  EXPECT_GT(files, 0u);
}

}  // namespace
