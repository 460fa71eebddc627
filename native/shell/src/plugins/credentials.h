// The credentials plugin: secrets by name in the Secret Service (libsecret), schema
// "com.tessivo.app". Values never reach a log or an error text.
#pragma once

#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** "plugin:credentials|get|set|delete"; blocking D-Bus calls: run off the main thread. */
std::optional<Result<Json>> run_credentials_command(const std::string& command, const Json& args);

} // namespace tessivo::shell::detail
