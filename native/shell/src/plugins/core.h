// Plugin commands that only read configuration: folder paths, path strings and the
// application's identity.
#pragma once

#include "core/scope.h"

#include <optional>
#include <string>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

/** "plugin:path|{command}": resolve_directory and the lexical path helpers. */
std::optional<Result<Json>> run_path_command(const std::string& command, const Json& args,
                                             const KnownDirs& dirs);

/** "plugin:app|{command}": name, version, identifier and friends. */
std::optional<Result<Json>> run_app_command(const std::string& command, const Json& args,
                                            const Identity& identity);

/** The commands each of the two knows. */
std::vector<std::string_view> path_command_names();
std::vector<std::string_view> app_command_names();

/** The shell's own version, as the app plugin reports it. */
inline constexpr const char* shell_version = "0.2.1";

} // namespace tessivo::shell::detail
