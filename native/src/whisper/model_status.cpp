/*
 * Describes one model file as JSON, using a single stat call and, only if that succeeds, a check
 * of the file's layout. This gives three states, missing, damaged and installed, each with its own
 * message.
 */
#include "model_status.h"

#include "model_check.h"

#include <cstdint>
#include <sys/stat.h>

namespace tessivo::whisper {

nlohmann::ordered_json model_status(const std::filesystem::path& path, const std::string& model) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  // A file cut short reads as present; only its whole layout makes it usable.
  const bool loadable = exists && !model_file_fault(path);
  nlohmann::ordered_json status;
  status["modelPath"] = path.string();
  status["exists"] = exists;
  // st holds real values only after a successful stat. Null instead of 0 keeps a missing file
  // apart from an empty one.
  status["sizeBytes"] = exists ? nlohmann::ordered_json(static_cast<std::uint64_t>(st.st_size))
                               : nlohmann::ordered_json(nullptr);
  status["loadable"] = loadable;
  status["message"] = !exists    ? "Whisper " + model + " model is not installed yet"
                      : loadable ? "Whisper " + model + " model is installed"
                                 : "Whisper " + model + " model file is damaged";
  return status;
}

} // namespace tessivo::whisper
