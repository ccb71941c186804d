// The line scan against a plain byte-by-byte reference, for whichever inner
// loop this build uses (the vector one, or the portable one).
#include "read/line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace linemend;

// The data-driven tests build byte strings and pass them to expect_scan, which gets the expected
// result from reference_scan and compares it with scan under three slack fillings. In both
// results, kept counts the bytes before the first Ctrl-Z, or all of them without one, and
// line_ends has one bit per byte, set for an LF before that point.
struct Scan {
  std::size_t kept;
  std::vector<std::uint64_t> line_ends;
};

// Scans `data` with `junk` in the slack after it, which must change nothing.
Scan scan(const std::string& data, char junk) {
  std::string padded = data + std::string(scan_slack, junk);
  // Words start as all ones, so one the scan leaves unwritten, even past a Ctrl-Z, differs from
  // the reference unless its 64 bytes are all LFs.
  Scan result{0, std::vector<std::uint64_t>(line_end_words(data.size()), ~std::uint64_t{0})};
  result.kept = scan_line_ends(padded.data(), data.size(), result.line_ends.data());
  return result;
}

Scan reference_scan(const std::string& data) {
  Scan result{data.find('\x1a'), std::vector<std::uint64_t>(line_end_words(data.size()), 0)};
  if (result.kept == std::string::npos) result.kept = data.size();
  // Byte i is bit i % 64 of word i / 64: an LF at byte 70 sets bit 6 of word 1.
  for (std::size_t i = 0; i < result.kept; ++i)
    if (data[i] == '\n') result.line_ends[i / 64] |= std::uint64_t{1} << i % 64;
  return result;
}

void expect_scan(const std::string& data) {
  Scan expected = reference_scan(data);
  for (char junk : {'\n', '\x1a', 'x'}) {
    SCOPED_TRACE("slack of byte " + std::to_string(junk));
    Scan got = scan(data, junk);
    EXPECT_EQ(got.kept, expected.kept);
    EXPECT_EQ(got.line_ends, expected.line_ends);
  }
}

// The build says which scan it picked; the scan linked in must be that one.
TEST(LineScanTest, ReportsItsInstructionSet) {
  RecordProperty("line_scan_kind", line_scan_kind);
  EXPECT_STREQ(line_scan_kind, LINEMEND_EXPECTED_SCAN);
}

TEST(LineScanTest, AnLfOnEveryByteOfAWord) {
  // 130 bytes fill two words and leave two bytes in a third, so the LF also crosses both word
  // boundaries and the short tail.
  for (std::size_t at = 0; at < 130; ++at) {
    SCOPED_TRACE("LF at " + std::to_string(at));
    std::string data(130, 'x');
    data[at] = '\n';
    expect_scan(data);
  }
}

TEST(LineScanTest, TheFirstCtrlZEndsTheStretch) {
  for (std::size_t at : {0, 1, 15, 16, 63, 64, 65, 127, 128, 199}) {
    SCOPED_TRACE("Ctrl-Z at " + std::to_string(at));
    std::string data(200, '\n');
    data[at] = '\x1a';
    // A second Ctrl-Z must not move the end, and the LFs between the two must set no bits.
    data[199] = '\x1a';
    expect_scan(data);
  }
}

TEST(LineScanTest, EverySizeMatchesTheReference) {
  std::mt19937 random(8);
  const std::string alphabet = "\n\n\r\nxy \xff\x80";
  for (std::size_t size = 0; size <= 300; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::string data = random_bytes(random, size, alphabet);
    expect_scan(data);
    if (size > 0) {
      data[random() % size] = '\x1a';
      expect_scan(data);
    }
  }
}

TEST(LineScanTest, AllLineEndsAndNone) {
  expect_scan(std::string(256, '\n'));
  expect_scan(std::string(256, 'x'));
  expect_scan(std::string(256, '\x8a'));  // an LF's low bits, with the high bit set
  expect_scan(std::string(256, '\x9a'));  // a Ctrl-Z's, likewise
}

}  // namespace
