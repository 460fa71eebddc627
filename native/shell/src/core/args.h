// Reading a plugin command's arguments with the bridge's "invalid args" texts.
#pragma once

#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** "invalid args `{key}` for command `{command}`: {reason}". */
std::string invalid_args(const std::string& key, const std::string& command,
                         const std::string& reason);

/** The value of a required key converted to T, or the invalid-args text. */
template <typename T>
Result<T> arg(const Json& args, const std::string& key, const std::string& command) {
  auto it = args.find(key);
  if (!args.is_object() || it == args.end()) {
    return make_error(
        invalid_args(key, command, "command " + command + " missing required key " + key));
  }
  try {
    return it->template get<T>();
  } catch (const Json::exception& e) {
    return make_error(invalid_args(key, command, e.what()));
  }
}

/** Like arg, but an absent or null key gives `fallback`. */
template <typename T>
Result<T> arg_or(const Json& args, const std::string& key, const std::string& command, T fallback) {
  auto it = args.find(key);
  if (!args.is_object() || it == args.end() || it->is_null()) {
    return fallback;
  }
  return arg<T>(args, key, command);
}

/** options.{key} as a boolean, false when absent. */
bool option_flag(const Json& args, const std::string& key);

} // namespace tessivo::shell::detail
