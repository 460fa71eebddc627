#include "engine_commands.h"

namespace tessivo::engine {

Result<void> start_engine_app() { return make_error("Failed to start AI engine: not implemented"); }

bool is_engine_installed() { return false; }

} // namespace tessivo::engine
