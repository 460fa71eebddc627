// SIGTERM, SIGINT and SIGHUP (logout, a service manager's stop, Ctrl+C or a closed terminal)
// end the program through its quit on the main loop, never in a signal handler.
#pragma once

#include <glib.h>
#include <string>
#include <vector>

namespace tessivo::shell::detail {

/** Adds GLib's signal sources that call `on_signal(data)` on the main loop, and keeps the three
 *  signals blocked on the calling (main) thread, taken on a thread named `thread_name` (the
 *  first call's); returns the sources. */
std::vector<guint> watch_quit_signals(GSourceFunc on_signal, gpointer data,
                                      const std::string& thread_name);

} // namespace tessivo::shell::detail
