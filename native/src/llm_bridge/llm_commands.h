// The two page commands that reach the on-device model through tessivo-llm.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tessivo/result.h>

namespace tessivo::llm_bridge {

/** Generates a text from the system instructions and the prompt. Returns at once; `done` is
 *  called exactly once, from any thread, with the text or the error text. */
void llm_generate(std::string system, std::string prompt,
                  std::function<void(Result<std::string>)> done);

/** Asks whether the on-device model can be used. Returns at once; `done` is called exactly once,
 *  from any thread, with {"available": bool, "reason": string} or the error text. */
void llm_availability(std::function<void(Result<nlohmann::json>)> done);

/** Lets tessivo-llm finish and exit, and joins the threads that read it (the application's
 *  exit). Requests made afterwards fail. Does nothing when it was never started. */
void shutdown_llm_bridge();

} // namespace tessivo::llm_bridge
