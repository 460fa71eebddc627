// How a tessivo-llm reply becomes the result of a page command.
#pragma once

#include "bridge_wire.h"

#include <nlohmann/json.hpp>

namespace tessivo::llm_bridge {

/** `error` wins over `text`; neither gives "no text in response". */
Result<std::string> generation_result(const Response& reply);

/** `error` fails; else {"available": false when absent, "reason": "" when absent}. */
Result<nlohmann::json> availability_result(const Response& reply);

} // namespace tessivo::llm_bridge
