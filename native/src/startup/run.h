// Start-up: the shell configured with plugins, the command handler and the tray, then its loop.
#pragma once

#include <functional>
#include <tessivo/shell.h>

namespace tessivo {

/** Registers the plugins (store, dialog, fs, opener, updater, process), installs command_handler
 *  and the setup hook create_tray, builds the context from the embedded front end on its own
 *  8 MiB thread, then runs the event loop on the calling thread. Returns the exit status: the
 *  loop's own (0 from the tray's quit), or 101 after writing the failure to standard error. */
int run();

/** run with another context builder (tests make it fail). */
int run_with(std::function<shell::Context()> build);

} // namespace tessivo
