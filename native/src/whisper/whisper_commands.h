// The native speech commands: model status, model download and transcription.
#pragma once

#include "segment.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tessivo/result.h>
#include <vector>

namespace tessivo::whisper {

/** The segments as a JSON array of {t0Ms, t1Ms, text}, keys in that order. */
nlohmann::ordered_json to_json_value(const std::vector<WhisperSegment>& segments);

/** WhisperModelStatus {modelPath, exists, sizeBytes, loadable, message} of one model. Never fails.
 *  The caller passes "small" when the page gave no model name. */
Result<nlohmann::ordered_json> get_whisper_model_status(const std::string& model);

/** Runs the model over 16 kHz mono samples. Blocking: loads, runs and frees the model on every
 * call. */
Result<std::vector<WhisperSegment>> transcribe_whisper_audio(const std::vector<float>& samples,
                                                             const std::string& model);

/** Downloads the model into the application data folder's "models" and returns the installed path.
 *  Blocking; run it as a task. on_progress gets each DownloadProgress {model, completed, total,
 * percent, done}. */
Result<std::string> download_whisper_model(
    const std::string& model,
    const std::function<void(const nlohmann::ordered_json& progress)>& on_progress);

} // namespace tessivo::whisper
