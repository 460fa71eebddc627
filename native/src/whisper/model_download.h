// Streaming download of a model file into a folder, through "<file>.part", with progress records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tessivo/result.h>

namespace tessivo::whisper {

/** Progress is reported when more than this many bytes arrived since the last report. */
inline constexpr std::uint64_t PROGRESS_STEP_BYTES = 512 * 1024;

using ProgressFn = std::function<void(const nlohmann::ordered_json& progress)>;

/** DownloadProgress {model, completed, total, percent, done}; percent is a fraction from 0 to 1. */
nlohmann::ordered_json download_progress(const std::string& model, std::uint64_t completed,
                                         std::uint64_t total, float percent, bool done);

/** Fetches url into folder/file (creating folder), writing folder/(file + ".part") as the body
 *  arrives and renaming it when complete. Blocking. Returns the installed file's path, or a
 *  "Download failed: " / "IO error: " error. A throwing on_progress never fails the download. */
Result<std::filesystem::path> download_model_file(const std::string& url,
                                                  const std::filesystem::path& folder,
                                                  const std::string& file, const std::string& model,
                                                  const ProgressFn& on_progress);

} // namespace tessivo::whisper
