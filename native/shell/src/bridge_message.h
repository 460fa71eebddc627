// Messages the page-side bridge script posts to the native side.
#pragma once

#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** One invoke from the page: {"token", "name", "args"} or {"token", "name", "bytes": Base64}. */
struct BridgeCall {
  std::string name;
  Json args = Json::object();
  bool bytes_payload = false;
  std::string bytes; // decoded, when bytes_payload
};

/** Decodes the message text; refuses one that lacks the page's token or a command name. */
Result<BridgeCall> decode_bridge_message(const std::string& text, const std::string& token);

/** The text the bridge script turns back into a resolved value or a rejection. */
std::string encode_bridge_reply(const Result<Json>& result);

/** Script that hands an event to the page's listeners. */
std::string event_dispatch_script(const std::string& event, const Json& payload);

/** The page's rule for event names: letters, digits, "-", "/", ":" and "_". */
bool valid_event_name(const std::string& event);

} // namespace tessivo::shell::detail
