#include "model_status.h"

#include <cstdint>
#include <sys/stat.h>

namespace tessivo::whisper {

nlohmann::ordered_json model_status(const std::filesystem::path& path, const std::string& model) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  nlohmann::ordered_json status;
  status["modelPath"] = path.string();
  status["exists"] = exists;
  status["sizeBytes"] = exists ? nlohmann::ordered_json(static_cast<std::uint64_t>(st.st_size))
                               : nlohmann::ordered_json(nullptr);
  status["loadable"] = exists;
  status["message"] = exists ? "Whisper " + model + " model is installed"
                             : "Whisper " + model + " model is not installed yet";
  return status;
}

} // namespace tessivo::whisper
