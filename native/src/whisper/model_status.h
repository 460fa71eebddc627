// WhisperModelStatus: what the page learns about one model file.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace tessivo::whisper {

/** {modelPath, exists, sizeBytes, loadable, message} for the file at path. loadable: the file's
 *  layout is whole (no weights are loaded). */
nlohmann::ordered_json model_status(const std::filesystem::path& path, const std::string& model);

} // namespace tessivo::whisper
