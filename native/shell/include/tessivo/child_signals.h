// The shell's main thread keeps SIGTERM, SIGINT and SIGHUP blocked, so that WebKit's processes,
// which it starts, inherit them blocked and live until the page has written its last changes,
// whatever a terminal, a logout or a service manager sends the whole group. Other programs
// must not inherit that: a spawn passes this as the child's setup and gets the usual signals.
#pragma once

#include <csignal>

namespace tessivo {

/** A GSpawnChildSetupFunc: runs in the child before exec. */
inline void unblock_signals_in_child(void*) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace tessivo
