// JSON from outside (the page, files on disk) read with a bound on nesting: every later walk of
// the value (copy, dump, comparison) recurses once per level, so depth is what bounds its stack.
#pragma once

#include <cstddef>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** Deep enough for any data the front end keeps; a few hundred KiB of stack for any walk. */
inline constexpr std::size_t max_json_depth = 512;

/** The one JSON value of `text`. Refuses text nested deeper than `max_depth` with "nesting
 *  deeper than {max_depth} levels" as soon as the parser gets there, without building or walking
 *  the rest, and malformed text with the parser's description. */
template <typename J = Json>
Result<J> parse_bounded_json(std::string_view text, std::size_t max_depth = max_json_depth);

extern template Result<Json> parse_bounded_json<Json>(std::string_view, std::size_t);
extern template Result<nlohmann::json> parse_bounded_json<nlohmann::json>(std::string_view,
                                                                          std::size_t);

} // namespace tessivo::shell::detail
