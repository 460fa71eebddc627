// Test audio at 16 kHz: speech-like syllables (noise bursts with short gaps) and silence.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace tessivo::speech_recognizer::testing {

/** Bursts of noise at `amplitude`, 200 ms each, with 60 ms of quiet between them, over `floor`. */
inline std::vector<float> speech_like(double seconds, float amplitude = 0.1f, float floor = 0.0f) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> out(static_cast<std::size_t>(seconds * 16000));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool gap = i % 4160 >= 3200; // 260 ms per syllable, the last 60 ms quiet
    out[i] = d(rng) * (gap ? floor : amplitude);
  }
  return out;
}

inline std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<std::size_t>(seconds * 16000), 0.0f);
}

} // namespace tessivo::speech_recognizer::testing
