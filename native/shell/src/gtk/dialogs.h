// The dialog plugin: GTK file choosers and message boxes, answered when the user closes them.
#pragma once

#include <string>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

class ShellApp;

/** "plugin:dialog|open|save|message" on the main thread; false for an unknown command. */
bool run_dialog_command(ShellApp& app, const std::string& command, const Invocation& call);

} // namespace tessivo::shell::detail
