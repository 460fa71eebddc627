/*
 * Joins path lookup, download and transcription into the commands for speech models. Status and
 * transcription both go through resolve_model_path, so they look at the same file for a given
 * name, while a download always targets the application data folder.
 */
#include "whisper_commands.h"

#include "model_download.h"
#include "model_files.h"
#include "model_status.h"
#include "transcription.h"
#include "whisper_error.h"

#include <sys/stat.h>

namespace tessivo::whisper {

nlohmann::ordered_json to_json_value(const std::vector<WhisperSegment>& segments) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& s : segments) {
    nlohmann::ordered_json segment;
    segment["t0Ms"] = s.t0_ms;
    segment["t1Ms"] = s.t1_ms;
    segment["text"] = s.text;
    out.push_back(std::move(segment));
  }
  return out;
}

Result<nlohmann::ordered_json> get_whisper_model_status(const std::string& model) {
  return model_status(resolve_model_path(model), model);
}

Result<std::vector<WhisperSegment>> transcribe_whisper_audio(const std::vector<float>& samples,
                                                             const std::string& model) {
  // Checked before the model, so empty input gets this error even when no model is installed.
  if (samples.empty()) {
    return errors::no_samples();
  }
  auto path = resolve_model_path(model);
  // resolve_model_path names a path even when nothing is there. Testing it here gives a missing
  // model its own error kind instead of a load failure.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errors::model_not_found(path);
  }
  return transcribe_file(path, samples);
}

Result<std::string> download_whisper_model(const std::string& model,
                                           const ProgressFn& on_progress) {
  auto folder = download_folder();
  if (folder.empty()) {
    return errors::io("the application data folder cannot be determined");
  }
  auto installed = download_model_file(model_download_url(model), folder, model_file_name(model),
                                       model, on_progress);
  if (!installed) {
    // The two Result types hold different values, so the error is wrapped anew; its text already
    // carries its prefix.
    return make_error(installed.error());
  }
  return installed.value().string();
}

} // namespace tessivo::whisper
