// Audio samples cross the bridge as the bytes of a Float32Array: little-endian 32-bit floats.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessivo::speech_recognizer {

/** The floats of little-endian bytes (a whole number of them), NaN and infinity made 0: either
 *  would poison the whole window's spectrogram. */
std::vector<float> floats_of_le_bytes(std::span<const std::uint8_t> bytes);

} // namespace tessivo::speech_recognizer
