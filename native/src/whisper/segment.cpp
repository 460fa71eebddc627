/*
 * Turns the library's raw segment text and times into a WhisperSegment. make_segment passes the
 * text through utf8_lossy, trims it and drops it if nothing is left. Trimming works on whole code
 * points, so a multi-byte space is removed entirely or not at all.
 */
#include "segment.h"

namespace tessivo::whisper {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Code point of a valid sequence of n bytes.
char32_t decode(std::string_view s, int n) {
  // Going through unsigned char avoids sign extension: where char is signed, byte 0xE3 would
  // otherwise widen to 0xFFFFFFE3.
  auto b = [&](int i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[static_cast<std::size_t>(i)]));
  };
  switch (n) {
  case 1:
    return b(0);
  case 2:
    return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  case 3:
    // For example, E3 80 80 gives 0x3 << 12 with two zero parts, which is U+3000.
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  default:
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
  // Leading: decode forward.
  while (!text.empty()) {
    int n = utf8_sequence_length(text);
    if (n <= 0 || !is_white_space(decode(text, n))) {
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // Trailing: step back over continuation bytes to the start of the last sequence.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    // Steps back at most three bytes, since a UTF-8 sequence has no more than four.
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::string_view last = text.substr(start);
    int n = utf8_sequence_length(last);
    // The sequence must fill the whole tail; otherwise stray continuation bytes follow it and
    // trimming stops.
    if (n <= 0 || static_cast<std::size_t>(n) != last.size() || !is_white_space(decode(last, n))) {
      break;
    }
    text.remove_suffix(last.size());
  }
  return text;
}

std::optional<WhisperSegment> make_segment(int64_t t0, int64_t t1, std::string_view raw_text) {
  std::string text = utf8_lossy(raw_text);
  // trimmed points into text, so text must live until the copy in the return is made.
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  // Units of 10 ms become milliseconds: 150 turns into 1500.
  return WhisperSegment{t0 * 10, t1 * 10, std::string(trimmed)};
}

} // namespace tessivo::whisper
