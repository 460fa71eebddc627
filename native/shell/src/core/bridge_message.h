// Messages the page-side bridge script posts to the native side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** Larger messages are refused before they are read: a whole board with its images is far
 *  below this, a message that would exhaust memory is not. */
inline constexpr std::size_t max_bridge_message_size = std::size_t{256} << 20;

/** The page's text for a message without this page's token. */
inline constexpr const char* caller_not_allowed = "caller not allowed";

/** One invoke from the page. The bridge script writes the token first:
 *  {"token", "name", "args"[, "binary": {key: B}]} or {"token", "name", "bytes": B}, where B is
 *  Base64 text or, as the bridge script writes it, [offset, length] of that text in the tail that
 *  follows the JSON and a line feed. Each key of "binary" becomes a binary value under that key
 *  of the arguments. */
struct BridgeCall {
  std::string name;
  Json args = Json::object();
  bool bytes_payload = false;
  std::string bytes; // decoded, when bytes_payload
};

/** Decodes the message text, with the text the page sees on failure: "caller not allowed" for
 *  a message that does not begin with this page's token (nothing else of it is read), else a
 *  refusal of a message that is too large, nests too deep or is malformed. */
Result<BridgeCall> decode_bridge_message(std::string_view text, const std::string& token);

/** The bridge script sends a message longer than this in parts, each one posted on its own, so
 *  the main loop converts one part at a time. */
inline constexpr std::size_t bridge_part_size = std::size_t{256} << 10;

/** One part of a long message: {"token":"T","part":[index,count,message]} and a line feed, then
 *  the part's text. Parts of one message come in order, one message at a time. */
struct BridgePart {
  std::size_t index = 0;
  std::size_t count = 0;
  std::uint64_t message = 0;
  std::string_view text;
};

/** The part, if `text` is one that carries this page's token (nothing otherwise), or the
 *  refusal of a malformed one. */
std::optional<Result<BridgePart>> decode_bridge_part(std::string_view text,
                                                     const std::string& token);

/** The text the bridge script turns back into a resolved value or a rejection: UTF-8, with
 *  invalid sequences from files replaced. {"ok":true,"value":V} or {"ok":false,"error":T}, with
 *  "kind" after the text when the failure has one. */
std::string encode_bridge_reply(const Result<Json>& result);

/** Script that hands an event to the page's listeners. */
std::string event_dispatch_script(const std::string& event, const Json& payload);

/** The page's rule for event names: letters, digits, "-", "/", ":" and "_". */
bool valid_event_name(const std::string& event);

} // namespace tessivo::shell::detail
