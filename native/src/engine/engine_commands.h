// The local engine (Ollama): is it installed, and start its server.
#pragma once

#include <tessivo/result.h>

namespace tessivo::engine {

/** Starts `ollama serve` detached, without waiting for it. Fails with
 *  "Failed to start AI engine: {system error text}" when it cannot be started. */
Result<void> start_engine_app();

/** True when the ollama program is found on PATH or in one of the usual install places. */
bool is_engine_installed();

} // namespace tessivo::engine
