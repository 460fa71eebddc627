// The page's speech tuning values (the same ones its own whisper capture reads) turned into a
// session's parameters. Values come from the page, so each is checked and kept in its range;
// defaults and ranges are the front end's table (frontend/settings/speechCutTable.json).
#pragma once

#include "streaming_recognizer.h"

#include <nlohmann/json.hpp>

namespace tessivo::speech_recognizer {

/** The page's frame: loudness and confirmation are counted in frames of this many samples. */
inline constexpr std::size_t PAGE_FRAME_SAMPLES = 4096;

/** `base` with the values of `tuning` that are numbers: "WHISPER_SILENCE_MS",
 *  "WHISPER_RMS_THRESHOLD", "WHISPER_CONFIRM_FRAMES" and "WHISPER_INTERIM_INTERVAL". When
 *  `tuning` is an object, loudness is judged per page frame. A value out of its range is
 *  brought to the nearest end; anything else leaves the base value. */
RecognizerParams tuned_params(RecognizerParams base, const nlohmann::json& tuning);

/** The four tuning values at the table's defaults, as the page sends them untouched. */
nlohmann::json default_tuning();

} // namespace tessivo::speech_recognizer
