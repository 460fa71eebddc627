/*
 * Checks base64_encode and base64_decode against each other, against fixed pairs, and against text
 * the decoder must refuse. The round trip alone would miss a mistake that both directions share;
 * the fixed pairs catch it.
 */
#include "core/base64.h"

#include <gtest/gtest.h>
#include <utility>

namespace tessivo::shell::detail {
namespace {

TEST(Base64, DecodesWhatTheEncoderWritesForEveryTailLength) {
  std::string bytes;
  for (int n = 0; n <= 260; ++n) {
    const std::string text = base64_encode(bytes);
    auto decoded = base64_decode(text);
    ASSERT_TRUE(decoded.ok()) << text;
    EXPECT_EQ(decoded.value(), bytes) << text;
    // Added after the check, so pass n tests n bytes. As 37 is odd, 256 bytes in a row all differ:
    // n = 7 gives 270, stored as 14.
    bytes.push_back(static_cast<char>(n * 37 + 11));
  }
}

// The bytes fb ff split into the six-bit values 62, 63 and 60, which reach the last two letters of
// the alphabet, "+" and "/".
TEST(Base64, WritesTheStandardAlphabetWithPadding) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"},
                                                       {"\xfb\xff", "+/8="}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text) << text;
    EXPECT_EQ(base64_decode(text).value(), bytes) << text;
  }
}

TEST(Base64, RefusesTextThatIsNotPaddedBase64) {
  for (const char* text : {"A", "AAA", "AAAAA", "AA=A", "A===", "====", "AA==AAAA", "=AAA", "AA AA",
                           "AAA\n", "AA-_", "AAA\xc3\xa9"}) {
    EXPECT_FALSE(base64_decode(text).ok()) << text;
  }
  // The explicit length keeps the zero bytes; a plain C string would end at the first one.
  EXPECT_EQ(base64_decode("AAAAPwAAgL8=").value(), std::string("\0\0\0\x3f\0\0\x80\xbf", 8));
}

} // namespace
} // namespace tessivo::shell::detail
