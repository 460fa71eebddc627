// WhisperModelStatus: what the page learns about one model file.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace tessivo::whisper {

/** {modelPath, exists, sizeBytes, loadable, message} for the file at path. No trial load is made:
 *  loadable equals exists. */
nlohmann::ordered_json model_status(const std::filesystem::path& path, const std::string& model);

} // namespace tessivo::whisper
