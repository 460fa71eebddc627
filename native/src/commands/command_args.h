// Reading a command's arguments from the page's JSON object, with the texts the page sees.
#pragma once

#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo {

/** The rejection text for argument `key` of `command`: "invalid args `{}` for command `{}`: {}". */
std::string invalid_args_text(const std::string& key, const std::string& command,
                              const std::string& reason);

/** A required string argument. */
Result<std::string> read_string_arg(const shell::Invocation& call, const std::string& key);

/** A string argument that takes `fallback` when absent or null. */
Result<std::string> read_optional_string_arg(const shell::Invocation& call, const std::string& key,
                                             const std::string& fallback);

/** A required array of 32-bit floating-point numbers (integers are accepted as numbers), or the
 *  bytes of one (a Float32Array the page sent as binary). */
Result<std::vector<float>> read_float_array_arg(const shell::Invocation& call,
                                                const std::string& key);

/** How the JSON reader names a value it did not expect: "integer `5`", "string \"a\"", "null"... */
std::string describe_unexpected(const shell::Json& value);

} // namespace tessivo
