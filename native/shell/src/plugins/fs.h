// The file-system plugin: the page's file access, always inside the command's scope.
#pragma once

#include "core/scope.h"

#include <optional>
#include <string>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

/** Runs "plugin:fs|{command}"; nothing when the plugin has no such command. Blocking file work:
 *  call it off the main thread. */
std::optional<Result<Json>> run_fs_command(const std::string& command, const Json& args,
                                           const ScopeChecker& scope);

/** The commands run_fs_command knows. */
std::vector<std::string_view> fs_command_names();

} // namespace tessivo::shell::detail
