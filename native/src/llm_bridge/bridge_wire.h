// The request and reply lines exchanged with tessivo-llm, as the bridge writes and reads them.
#pragma once

#include <optional>
#include <string>
#include <tessivo/llm_wire.h>
#include <tessivo/result.h>

namespace tessivo::llm_bridge {

/** One reply of tessivo-llm. */
using Response = llm_wire::Response;

/** One compact JSON line without its line feed, keys in the order id, op, system, prompt,
 *  absent ones left out. Fails with the serialiser's text when a string is not UTF-8. */
Result<std::string> encode_request(const std::string& id, const std::optional<std::string>& op,
                                   const std::optional<std::string>& system,
                                   const std::optional<std::string>& prompt);

/** Reads one trimmed reply line: `id` required; the other four optional, null counting as absent;
 *  unknown keys skipped; a key given twice makes the line unreadable. */
Result<Response> parse_response(const std::string& line);

} // namespace tessivo::llm_bridge
