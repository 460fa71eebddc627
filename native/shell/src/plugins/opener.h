// The opener plugin ("plugin:shell|open"): web addresses and files with the desktop's default
// program, through xdg-open with an argument vector (never a shell).
#pragma once

#include "core/scope.h"

#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** What to hand to xdg-open for `target`: an http(s) address inside the url scope, or the
 *  canonical path of a file inside the path scope; otherwise the refusal text. */
Result<std::string> opener_target(const std::string& target, const ScopeChecker& scope);

std::optional<Result<Json>> run_opener_command(const std::string& command, const Json& args,
                                               const ScopeChecker& scope);

} // namespace tessivo::shell::detail
