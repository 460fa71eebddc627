/*
 * Rebuilds floats from raw bytes by value, so the result is the same whatever the host's byte
 * order.
 */
#include "sample_codec.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tessivo::speech_recognizer {

std::vector<float> floats_of_le_bytes(std::span<const std::uint8_t> bytes) {
  // Integer division drops trailing bytes: 10 bytes give 2 floats.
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

} // namespace tessivo::speech_recognizer
