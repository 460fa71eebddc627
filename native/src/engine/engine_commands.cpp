/*
 * Searches for the program afresh on each call, so one installed in a searched place while the
 * application runs is found.
 */
#include "engine_commands.h"

#include "detached_process.h"
#include "ollama_location.h"

#include <cerrno>
#include <system_error>

namespace tessivo::engine {

Result<void> start_engine_app() {
  auto ollama = find_ollama(current_engine_search());
  if (!ollama) {
    // The search yields no errno of its own, so ENOENT supplies the text.
    return make_error("Failed to start AI engine: " + std::generic_category().message(ENOENT));
  }
  auto started = spawn_detached(*ollama, {"serve"});
  if (!started) {
    return make_error("Failed to start AI engine: " + started.error());
  }
  return {};
}

bool is_engine_installed() {
  return find_ollama(current_engine_search()).has_value();
}

} // namespace tessivo::engine
