/*
 * Converts between bytes and Base64 text, leaving the encoding to GLib and doing the decoding
 * here. The decoder is strict: the length must be a multiple of four, and whitespace or any other
 * character outside the alphabet is refused.
 */
#include "base64.h"

#include <array>
#include <cstdint>
#include <glib.h>

namespace tessivo::shell::detail {

std::string base64_encode(std::string_view bytes) {
  // The returned string copies the text before g_autofree releases GLib's buffer.
  g_autofree gchar* out =
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  return out;
}

namespace {

// Cannot clash with a digit, whose values run from 0 to 63.
constexpr unsigned char k_invalid = 0xff;

constexpr std::array<unsigned char, 256> decoding_table() {
  std::array<unsigned char, 256> table{};
  table.fill(k_invalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  }
  return table;
}

} // namespace

// One pass with a table: a 30 s window of samples is 2.5 MB of text.
Result<std::string> base64_decode(std::string_view text) {
  static constexpr auto table = decoding_table();
  std::size_t padding = 0;
  while (padding < text.size() && padding < 3 && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  if (text.size() % 4 != 0 || padding > 2) {
    return make_error("invalid Base64 text");
  }
  const std::size_t digits = text.size() - padding;
  std::string out;
  // Three bytes per full group plus at most two from the tail: 7 digits reserve 5.
  out.reserve(digits / 4 * 3 + 2);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const unsigned char value = table[static_cast<unsigned char>(text[i])];
    if (value == k_invalid) {
      return make_error("invalid Base64 text");
    }
    // Four 6-bit digits fill 24 bits, written highest byte first: "TWFu" is 19, 22, 5, 46 and
    // gives "Man".
    group = (group << 6) | value;
    if (i % 4 == 3) {
      out.push_back(static_cast<char>(group >> 16));
      out.push_back(static_cast<char>(group >> 8));
      out.push_back(static_cast<char>(group));
      group = 0;
    }
  }
  // Two leftover digits hold 12 bits for one byte, so the low 4 are dropped: "TQ==" gives 1232 >>
  // 4 = 77, "M". Three hold 18 bits for two bytes.
  if (padding == 2) {
    out.push_back(static_cast<char>(group >> 4));
  } else if (padding == 1) {
    out.push_back(static_cast<char>(group >> 10));
    out.push_back(static_cast<char>(group >> 2));
  }
  return out;
}

} // namespace tessivo::shell::detail
