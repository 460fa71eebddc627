// The window plugin: the main window's title, size, position and state, and the few changes the
// page may make to it.
#pragma once

#include <string>
#include <string_view>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

class ShellApp;

/** "plugin:window|{command}" on the main thread: answers the call, with "command {name} is not
 *  supported" for a command the table does not hold. */
void run_window_command(ShellApp& app, const std::string& command, const Invocation& call);

/** The commands run_window_command knows. */
std::vector<std::string_view> window_command_names();

} // namespace tessivo::shell::detail
