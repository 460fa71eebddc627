/*
 * Collects the candidate places from the environment, then returns the first that holds a runnable
 * file. Keeping the two steps apart lets find_ollama work on any EngineSearch.
 */
#include "ollama_location.h"

#include <cstdlib>
#include <unistd.h>

namespace tessivo::engine {

namespace fs = std::filesystem;

namespace {

bool is_executable_file(const fs::path& path) {
  std::error_code ec;
  // The type check is needed because access with X_OK also succeeds for a folder that may be
  // entered. With the error code a missing path gives false instead of throwing.
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

EngineSearch current_engine_search() {
  EngineSearch search;
  if (const char* path = std::getenv("PATH")) {
    search.path_env = path;
  }
  search.install_places = {"/usr/local/bin/ollama", "/usr/bin/ollama",
                           "/home/linuxbrew/.linuxbrew/bin/ollama"};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    search.install_places.push_back(fs::path(home) / ".local" / "bin" / "ollama");
  }
  search.install_places.emplace_back("/snap/bin/ollama");
  return search;
}

std::optional<fs::path> find_ollama(const EngineSearch& search) {
  // Relative and empty PATH entries would make the answer depend on the working folder.
  size_t start = 0;
  // For "/a:/b" the entries start at 0 and 3; start then becomes 6, past the size of 5, and the
  // loop ends.
  while (start <= search.path_env.size()) {
    size_t end = search.path_env.find(':', start);
    if (end == std::string::npos) {
      end = search.path_env.size();
    }
    fs::path dir = search.path_env.substr(start, end - start);
    if (dir.is_absolute() && is_executable_file(dir / "ollama")) {
      return dir / "ollama";
    }
    start = end + 1;
  }
  for (const fs::path& place : search.install_places) {
    if (is_executable_file(place)) {
      return place;
    }
  }
  return std::nullopt;
}

} // namespace tessivo::engine
