/*
 * Hands each message to one process-wide sink under a mutex, so the sink must not log or replace
 * itself from within its own call.
 */
#include "bridge_log.h"

#include <mutex>

namespace tessivo::llm_bridge {

namespace {

std::mutex& sink_mutex() {
  // Never destroyed, so a detached reader can still log during exit.
  static auto* mutex = new std::mutex;
  return *mutex;
}

LogSink& sink() {
  static auto* sink = new LogSink;
  return *sink;
}

} // namespace

void set_log_sink(LogSink new_sink) {
  std::lock_guard lock(sink_mutex());
  sink() = std::move(new_sink);
}

void log_message(LogLevel level, std::string_view message) {
  std::lock_guard lock(sink_mutex());
  if (sink()) {
    sink()(level, message);
  }
}

} // namespace tessivo::llm_bridge
