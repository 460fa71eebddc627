#include "recognizer_tuning.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessivo::speech_recognizer {

namespace {

std::optional<double> number_in(const nlohmann::json& tuning, const char* key, double min,
                                double max) {
  auto it = tuning.find(key);
  if (it == tuning.end() || !it->is_number()) {
    return std::nullopt;
  }
  const double value = it->get<double>();
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  return std::clamp(value, min, max);
}

std::size_t samples_of_ms(double ms) {
  return static_cast<std::size_t>(std::llround(ms * static_cast<double>(SAMPLE_RATE) / 1000.0));
}

} // namespace

RecognizerParams tuned_params(RecognizerParams base, const nlohmann::json& tuning) {
  if (!tuning.is_object()) {
    return base;
  }
  // Loudness is judged per page frame, as the page's own capture does, so the values mean the
  // same there and here.
  base.block_samples = PAGE_FRAME_SAMPLES;
  if (auto ms = number_in(tuning, "WHISPER_SILENCE_MS", 200, 3000)) {
    base.silence_samples = samples_of_ms(*ms);
  }
  if (auto level = number_in(tuning, "WHISPER_RMS_THRESHOLD", 0.00005, 0.01)) {
    base.detector.min_level = static_cast<float>(*level);
  }
  if (auto frames = number_in(tuning, "WHISPER_CONFIRM_FRAMES", 1, 20)) {
    base.confirm_blocks = static_cast<std::size_t>(std::llround(*frames));
  }
  if (auto ms = number_in(tuning, "WHISPER_INTERIM_INTERVAL", 200, 2000)) {
    base.interim_interval_samples = samples_of_ms(*ms);
  }
  return base;
}

} // namespace tessivo::speech_recognizer
