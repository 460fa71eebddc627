/*
 * Maps a model name to its file name, its download address and the places on disk where that file
 * may lie. current_model_folders collects the folders, model_path_candidates joins the file name
 * to each one that is set, and first_existing_path picks the first that stat can reach;
 * resolve_model_path runs these steps in turn. No result is kept here between calls, so a file
 * that appears later is found by the next call.
 */
#include "model_files.h"

#include "resource_dir.h"

#include <cstdlib>
#include <sys/stat.h>
#include <system_error>

namespace tessivo::whisper {

namespace {

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // An empty value would name the working folder; treat it as unset.
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(value);
}

bool metadata_readable(const std::filesystem::path& path) {
  // stat follows links, so a link whose target is gone counts as missing, while a folder with the
  // file's name would pass.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string model_file_name(const std::string& model) {
  if (model == "medium") {
    return "ggml-medium.bin";
  }
  if (model == "base") {
    return "ggml-base.bin";
  }
  return "ggml-small.bin";
}

std::string model_download_url(const std::string& model, const std::string& base_url) {
  std::string base = base_url;
  // Strips every trailing slash because the join below adds its own: "host//" becomes "host", then
  // "host/" and the owner.
  while (!base.empty() && base.back() == '/') {
    base.pop_back();
  }
  return base + "/" + MODEL_REPOSITORY_OWNER + "/whisper.cpp/resolve/main/" +
         model_file_name(model);
}

std::string model_download_url(const std::string& model) {
  const char* base = std::getenv(MODEL_BASE_URL_ENV);
  return model_download_url(model,
                            base != nullptr && *base != '\0' ? base : MODEL_REPOSITORY_BASE_URL);
}

ModelFolders current_model_folders() {
  ModelFolders folders;
  const auto program_dir = resource_dir();
  if (!program_dir.empty()) {
    folders.resource = program_dir / "models";
  }
  // The search uses the same folder that downloads go to, which is how a finished download gets
  // found.
  if (auto dir = download_folder(); !dir.empty()) {
    folders.app_data = dir;
  }
  if (!program_dir.empty()) {
    // The program is installed as <prefix>/bin/Tessivo.
    folders.shared = program_dir.parent_path() / "share" / "com.tessivo.app" / "models";
  }
  folders.env_dir = env_path(MODELS_DIR_ENV);
#ifdef TESSIVO_SOURCE_DIR
  folders.dev_fallback = std::filesystem::path(TESSIVO_SOURCE_DIR) / "resources" / "models";
#endif
  return folders;
}

std::filesystem::path download_folder() {
  auto dir = app_data_dir();
  // An empty path must stay empty: joined with "models" it would become a relative folder under
  // the working directory.
  return dir.empty() ? dir : dir / "models";
}

std::vector<std::filesystem::path> model_path_candidates(const ModelFolders& folders,
                                                         const std::string& file) {
  std::vector<std::filesystem::path> out;
  // The order of this list is the search priority. The loop holds pointers to optionals, hence the
  // double dereference below.
  for (const auto* folder : {&folders.resource, &folders.app_data, &folders.shared,
                             &folders.env_dir, &folders.dev_fallback}) {
    if (folder->has_value()) {
      out.push_back(**folder / file);
    }
  }
  return out;
}

std::filesystem::path first_existing_path(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& candidate : candidates) {
    if (metadata_readable(candidate)) {
      // The error_code overload keeps canonical from throwing if the file vanishes after the stat;
      // the plain candidate is then returned.
      std::error_code ec;
      auto canonical = std::filesystem::canonical(candidate, ec);
      return ec ? candidate : canonical;
    }
  }
  return candidates.empty() ? std::filesystem::path() : candidates.back();
}

std::filesystem::path resolve_model_path(const ModelFolders& folders, const std::string& model) {
  const auto file = model_file_name(model);
  // This yields a path even when no file exists, so the result is checked again before it is
  // trusted.
  auto found = first_existing_path(model_path_candidates(folders, file));
  // With no file anywhere, name the place where a download or a copied file goes: the user's
  // model folder, not the source tree's.
  if (folders.app_data && !metadata_readable(found)) {
    return *folders.app_data / file;
  }
  return found;
}

std::filesystem::path resolve_model_path(const std::string& model) {
  return resolve_model_path(current_model_folders(), model);
}

} // namespace tessivo::whisper
