#include "sample_codec.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessivo::speech_recognizer {

namespace {

constexpr std::array<int8_t, 256> decode_table() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  }
  return table;
}

constexpr auto TABLE = decode_table();

} // namespace

std::vector<float> floats_of_le_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<float> out(bytes.size() / sizeof(float));
  for (std::size_t i = 0; i < out.size(); ++i) {
    uint32_t bits = 0;
    for (std::size_t b = 0; b < sizeof(float); ++b) {
      bits |= static_cast<uint32_t>(bytes[i * sizeof(float) + b]) << (8 * b);
    }
    const float value = std::bit_cast<float>(bits);
    out[i] = std::isfinite(value) ? value : 0.0f;
  }
  return out;
}

Result<std::vector<float>> decode_samples(std::string_view text) {
  if (text.size() % 4 != 0) {
    return make_error("samples are not Base64");
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  }
  const std::size_t byte_count = text.size() / 4 * 3 - padding;
  if (byte_count % sizeof(float) != 0) {
    return make_error("samples are not a whole number of 32-bit floats");
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(byte_count + 2);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      const bool pad_allowed = i + 4 == text.size() && j >= 4 - padding;
      int8_t v = c == '=' && pad_allowed ? 0 : TABLE[static_cast<unsigned char>(c)];
      if (v < 0) {
        return make_error("samples are not Base64");
      }
      group = group << 6 | static_cast<uint32_t>(v);
    }
    bytes.push_back(static_cast<uint8_t>(group >> 16));
    bytes.push_back(static_cast<uint8_t>(group >> 8 & 0xff));
    bytes.push_back(static_cast<uint8_t>(group & 0xff));
  }
  return floats_of_le_bytes(bytes);
}

} // namespace tessivo::speech_recognizer
