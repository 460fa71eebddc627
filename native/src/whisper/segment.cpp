#include "segment.h"

namespace tessivo::whisper {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of bytes, or the negated length of its
// maximal invalid prefix (at least 1).
int sequence_length(std::string_view bytes) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) {
    return 1;
  }
  int need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    lo = lead == 0xE0 ? 0xA0 : 0x80;
    hi = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    lo = lead == 0xF0 ? 0x90 : 0x80;
    hi = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    auto index = static_cast<std::size_t>(i);
    if (index >= bytes.size()) {
      return -i;
    }
    unsigned char c = at(index);
    unsigned char min = i == 1 ? lo : 0x80;
    unsigned char max = i == 1 ? hi : 0xBF;
    if (c < min || c > max) {
      return -i;
    }
  }
  return need + 1;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Code point of a valid sequence of n bytes.
char32_t decode(std::string_view s, int n) {
  auto b = [&](int i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[static_cast<std::size_t>(i)]));
  };
  switch (n) {
  case 1:
    return b(0);
  case 2:
    return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  case 3:
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  default:
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

} // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    int n = sequence_length(bytes);
    if (n > 0) {
      out.append(bytes.substr(0, static_cast<std::size_t>(n)));
    } else {
      out.append(REPLACEMENT);
      n = -n;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  // Leading: decode forward.
  while (!text.empty()) {
    int n = sequence_length(text);
    if (n <= 0 || !is_white_space(decode(text, n))) {
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // Trailing: step back over continuation bytes to the start of the last sequence.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::string_view last = text.substr(start);
    int n = sequence_length(last);
    if (n <= 0 || static_cast<std::size_t>(n) != last.size() || !is_white_space(decode(last, n))) {
      break;
    }
    text.remove_suffix(last.size());
  }
  return text;
}

std::optional<WhisperSegment> make_segment(int64_t t0, int64_t t1, std::string_view raw_text) {
  std::string text = utf8_lossy(raw_text);
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  return WhisperSegment{t0 * 10, t1 * 10, std::string(trimmed)};
}

} // namespace tessivo::whisper
