/*
 * Checks how raw text and times become a segment: times are multiplied by ten, white space is
 * trimmed at both ends, blank text yields no segment, and invalid UTF-8 is replaced.
 */
#include "segment.h"

#include <gtest/gtest.h>

namespace tessivo::whisper {
namespace {

TEST(Segment, TextIsTrimmedOfUnicodeWhiteSpaceAndTimesScaledToMilliseconds) {
  const std::pair<std::string, std::string> cases[] = {
      {" こんにちは", "こんにちは"}, {"\t会議\n", "会議"},
      {"\u3000資料\u3000", "資料"}, // ideographic space
      {"\u00a0a b\u2003", "a b"},   // inner space kept
      {"テスト", "テスト"},
  };
  for (const auto& [raw, text] : cases) {
    auto segment = make_segment(12, 345, raw);
    ASSERT_TRUE(segment) << raw;
    EXPECT_EQ(segment->t0_ms, 120);
    EXPECT_EQ(segment->t1_ms, 3450);
    EXPECT_EQ(segment->text, text);
  }
}

TEST(Segment, BlankTextsAreDropped) {
  for (const char* raw : {"", " ", "  \n", "\u3000", " \u3000\t"}) {
    EXPECT_FALSE(make_segment(0, 100, raw)) << '"' << raw << '"';
  }
}

// A cut sequence becomes one replacement character, while overlong and surrogate forms give one
// per byte, so "\xED\xA0\x80" gives three. The literals with \xFF are split because "b" is a hex
// digit and would join the escape.
TEST(Segment, InvalidUtf8BecomesReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xE3\x83", "\uFFFD"}, // cut multi-byte sequence
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xE3\x83\xE3\x83\x88", "\uFFFD\u30C8"}, // cut sequence before a whole one
      {"\xC0\x80", "\uFFFD\uFFFD"},             // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},   // surrogate
      {"\xF0\x9F\x98\x80", "\U0001F600"},
  };
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(utf8_lossy(raw), text);
  }
  EXPECT_EQ(make_segment(0, 1, " \xE3\x83 ")->text, "\uFFFD");
}

} // namespace
} // namespace tessivo::whisper
