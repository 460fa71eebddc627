#include "recognizer_tuning.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace tessivo::speech_recognizer {

std::string_view speech_cut_table_json();

namespace {

/** One tuning value's row of the front end's table. */
struct TuningRange {
  double fallback;
  double min;
  double max;
};

TuningRange range_of(const char* key) {
  // The table is built into the program and checked by the tests: a row is always there.
  static const nlohmann::json table = nlohmann::json::parse(speech_cut_table_json());
  const auto& row = table.at(key);
  return {row.at("default").get<double>(), row.at("min").get<double>(),
          row.at("max").get<double>()};
}

std::optional<double> number_in(const nlohmann::json& tuning, const char* key) {
  auto it = tuning.find(key);
  if (it == tuning.end() || !it->is_number()) {
    return std::nullopt;
  }
  const double value = it->get<double>();
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  const TuningRange range = range_of(key);
  return std::clamp(value, range.min, range.max);
}

std::size_t samples_of_ms(double ms) {
  return static_cast<std::size_t>(std::llround(ms * static_cast<double>(SAMPLE_RATE) / 1000.0));
}

} // namespace

nlohmann::json default_tuning() {
  nlohmann::json tuning = nlohmann::json::object();
  for (const char* key : {"WHISPER_SILENCE_MS", "WHISPER_RMS_THRESHOLD", "WHISPER_CONFIRM_FRAMES",
                          "WHISPER_INTERIM_INTERVAL"}) {
    tuning[key] = range_of(key).fallback;
  }
  return tuning;
}

RecognizerParams tuned_params(RecognizerParams base, const nlohmann::json& tuning) {
  if (!tuning.is_object()) {
    return base;
  }
  // Loudness is judged per page frame, as the page's own capture does, so the values mean the
  // same there and here.
  base.block_samples = PAGE_FRAME_SAMPLES;
  if (auto ms = number_in(tuning, "WHISPER_SILENCE_MS")) {
    base.silence_samples = samples_of_ms(*ms);
  }
  if (auto level = number_in(tuning, "WHISPER_RMS_THRESHOLD")) {
    base.detector.min_level = static_cast<float>(*level);
  }
  if (auto frames = number_in(tuning, "WHISPER_CONFIRM_FRAMES")) {
    base.confirm_blocks = static_cast<std::size_t>(std::llround(*frames));
  }
  if (auto ms = number_in(tuning, "WHISPER_INTERIM_INTERVAL")) {
    base.interim_interval_samples = samples_of_ms(*ms);
  }
  return base;
}

} // namespace tessivo::speech_recognizer
