// The bridge's diagnostics. No sink is installed by the application, so by default they go
// nowhere; tests install one to see them.
#pragma once

#include <functional>
#include <string_view>

namespace tessivo::llm_bridge {

enum class LogLevel { warning, info };

using LogSink = std::function<void(LogLevel level, std::string_view message)>;

/** Replaces the sink; an empty one discards everything. */
void set_log_sink(LogSink sink);

void log_message(LogLevel level, std::string_view message);

} // namespace tessivo::llm_bridge
