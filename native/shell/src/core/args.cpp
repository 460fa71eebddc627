/*
 * Words the refusal of a bad argument and reads optional switches leniently, a wrong type counting
 * as off.
 */
#include "args.h"

namespace tessivo::shell::detail {

std::string invalid_args(const std::string& key, const std::string& command,
                         const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

bool option_flag(const Json& args, const std::string& key) {
  if (!args.is_object()) {
    return false;
  }
  auto options = args.find("options");
  if (options == args.end() || !options->is_object()) {
    return false;
  }
  auto v = options->find(key);
  // The type test comes first because get<bool> throws on a non-boolean.
  return v != options->end() && v->is_boolean() && v->get<bool>();
}

} // namespace tessivo::shell::detail
