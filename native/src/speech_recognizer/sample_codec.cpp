#include "sample_codec.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sodium.h>

namespace tessivo::speech_recognizer {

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
  // Padded Base64 in the standard alphabet, wholly: nothing ignored, no end left over.
  std::vector<uint8_t> bytes(byte_count);
  std::size_t decoded = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &decoded,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      decoded != byte_count) {
    return make_error("samples are not Base64");
  }
  return floats_of_le_bytes(bytes);
}

} // namespace tessivo::speech_recognizer
