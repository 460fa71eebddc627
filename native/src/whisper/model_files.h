// Which file belongs to which speech model, where it is downloaded from and where it is looked for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivo::whisper {

/** Address of the public repository that holds whisper.cpp's converted models. */
inline constexpr const char* MODEL_REPOSITORY_BASE_URL = "https://huggingface.co";
inline constexpr const char* MODEL_REPOSITORY_OWNER = "ggerganov";

/** Replaces MODEL_REPOSITORY_BASE_URL when set (tests point it at a local server). */
inline constexpr const char* MODEL_BASE_URL_ENV = "TESSIVO_WHISPER_MODEL_BASE_URL";
/** An extra folder in which model files are looked for. */
inline constexpr const char* MODELS_DIR_ENV = "TESSIVO_WHISPER_MODELS_DIR";

/** "medium" and "base" name their own files; any other name means the small model. */
std::string model_file_name(const std::string& model);

/** base + "/" + owner + "/whisper.cpp/resolve/main/" + file. */
std::string model_download_url(const std::string& model, const std::string& base_url);
/** The repository address, or the one in MODEL_BASE_URL_ENV when that is set. */
std::string model_download_url(const std::string& model);

/** The folders a model file is looked for in, in this order; absent ones are skipped. */
struct ModelFolders {
  std::optional<std::filesystem::path> resource; // <resource folder>/models
  std::optional<std::filesystem::path> app_data; // <application data folder>/models
  std::optional<std::filesystem::path>
      shared; // <install prefix>/share/com.tessivo.app/models, for models a package ships
  std::optional<std::filesystem::path> env_dir; // $TESSIVO_WHISPER_MODELS_DIR
  /** <source folder>/resources/models, in a development build only: an installed program names
   *  no folder of the machine it was built on. */
  std::optional<std::filesystem::path> dev_fallback;
};

/** The folders of the running program and its environment. */
ModelFolders current_model_folders();

/** The application data folder's "models", where downloads go. Empty when it cannot be determined.
 */
std::filesystem::path download_folder();

std::vector<std::filesystem::path> model_path_candidates(const ModelFolders& folders,
                                                         const std::string& file);

/** The first candidate whose metadata can be read, canonical when possible; else the last one. */
std::filesystem::path first_existing_path(const std::vector<std::filesystem::path>& candidates);

/** The first existing candidate; with none, the file in the application data folder (else the last
 *  candidate). */
std::filesystem::path resolve_model_path(const ModelFolders& folders, const std::string& model);
std::filesystem::path resolve_model_path(const std::string& model);

} // namespace tessivo::whisper
