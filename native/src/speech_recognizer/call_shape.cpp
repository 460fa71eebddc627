#include "call_shape.h"

#include <algorithm>
#include <cmath>

namespace tessivo::speech_recognizer {

namespace {

constexpr double FULL_WINDOW_FRAMES = 1500.0; // 30 s at 50 frames a second
constexpr double SAMPLES_PER_SECOND = 16000.0;

} // namespace

unsigned recognizer_threads(unsigned available) {
  return std::clamp(available > 2 ? available - 1 : available, 1u, 8u);
}

whisper::RunShape call_shape(std::size_t samples, int model_audio_ctx, unsigned threads) {
  const double seconds = static_cast<double>(samples) / SAMPLES_PER_SECOND;
  // Frames counted on the published models' scale, then brought to this model's window.
  const double frames = std::max<double>(
      std::ceil(seconds * FULL_WINDOW_FRAMES / 30.0) + AUDIO_CTX_MARGIN, AUDIO_CTX_MIN);
  const int scaled = static_cast<int>(std::ceil(frames * model_audio_ctx / FULL_WINDOW_FRAMES));
  whisper::RunShape shape;
  shape.threads = threads;
  shape.audio_ctx = scaled >= model_audio_ctx ? 0 : std::max(scaled, 1);
  shape.max_tokens = TOKENS_BASE + static_cast<int>(std::ceil(seconds * TOKENS_PER_SECOND));
  return shape;
}

} // namespace tessivo::speech_recognizer
