// Where the ollama program may be installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivo::engine {

struct EngineSearch {
  /** The PATH variable's value; only absolute entries are searched. */
  std::string path_env;
  /** Usual install places, tried in order after PATH. */
  std::vector<std::filesystem::path> install_places;
};

/** PATH, then /usr/local/bin/ollama, /usr/bin/ollama, the Linuxbrew prefix, ~/.local/bin/ollama
 *  and /snap/bin/ollama. */
EngineSearch current_engine_search();

/** The first executable regular file named ollama (links followed), if any. */
std::optional<std::filesystem::path> find_ollama(const EngineSearch& search);

} // namespace tessivo::engine
