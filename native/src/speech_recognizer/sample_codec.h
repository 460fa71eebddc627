// Audio frames cross the bridge as Base64 of little-endian 32-bit floats: a few times smaller
// and faster to read than a JSON list of numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <tessivo/result.h>
#include <vector>

namespace tessivo::speech_recognizer {

/** The floats of little-endian bytes (a whole number of them), NaN and infinity made 0: either
 *  would poison the whole window's spectrogram. */
std::vector<float> floats_of_le_bytes(std::span<const std::uint8_t> bytes);

/** The samples, or an error for text that is not Base64 or not a whole number of floats. */
Result<std::vector<float>> decode_samples(std::string_view text);

} // namespace tessivo::speech_recognizer
