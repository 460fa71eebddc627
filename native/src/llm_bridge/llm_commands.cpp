/*
 * Runs each command on a detached thread that finds or starts the shared bridge, blocks until the
 * reply, the timeout or a failure, and passes the converted result to the callback. The callback
 * therefore runs on that thread and not on the caller's.
 */
#include "llm_commands.h"

#include "bridge.h"
#include "command_results.h"

#include <thread>

namespace tessivo::llm_bridge {

namespace {

// A request may wait up to a minute for its reply, so each runs on a thread of its own rather
// than holding one of the caller's workers.
template <typename T, typename Body> void run_detached(Body body, std::function<void(T)> done) {
  // Both callables are moved into the thread, so nothing refers to the caller's stack after the
  // return.
  std::thread([body = std::move(body), done = std::move(done)] { done(body()); }).detach();
}

Result<Response> ask(const std::optional<std::string>& op, const std::optional<std::string>& system,
                     const std::optional<std::string>& prompt) {
  // This local result holds a shared pointer, which keeps the bridge alive for the whole request.
  auto bridge = get_bridge(process_bridge(), current_helper_search());
  if (!bridge) {
    return make_error(bridge.error());
  }
  return bridge_request(*bridge.value(), op, system, prompt);
}

} // namespace

void llm_generate(std::string system, std::string prompt,
                  std::function<void(Result<std::string>)> done) {
  run_detached<Result<std::string>>(
      [system = std::move(system), prompt = std::move(prompt)]() -> Result<std::string> {
        // Without an op, the key is left out of the request line.
        auto reply = ask(std::nullopt, system, prompt);
        if (!reply) {
          return make_error(reply.error());
        }
        return generation_result(reply.value());
      },
      std::move(done));
}

void llm_availability(std::function<void(Result<nlohmann::json>)> done) {
  run_detached<Result<nlohmann::json>>(
      []() -> Result<nlohmann::json> {
        auto reply = ask("availability", std::nullopt, std::nullopt);
        if (!reply) {
          return make_error(reply.error());
        }
        return availability_result(reply.value());
      },
      std::move(done));
}

void shutdown_llm_bridge() {
  // Waits up to the default grace of two seconds for the readers.
  shutdown_bridge(process_bridge());
}

} // namespace tessivo::llm_bridge
