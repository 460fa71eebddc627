// How the program ends: a quit waits for the page to finish its writes (bounded, unless the page
// asks the user first), signals end it the same way, and a restart is remembered for the end.
#pragma once

#include "main_window.h"

#include <atomic>
#include <glib.h>
#include <string>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

/** Sent to the page when the program is about to end: the page finishes its pending writes and
 *  then emits k_quit_ready_event. The program waits for that at most k_quit_wait_ms. */
inline constexpr const char* k_quit_requested_event = "tessivo://quit-requested";
inline constexpr const char* k_quit_ready_event = "tessivo://quit-ready";
/** The page asks the user before the program ends (a board it could not save): the wait is no
 *  longer bounded, and the page's k_quit_ready_event ends the program. */
inline constexpr const char* k_quit_hold_event = "tessivo://quit-hold";
inline constexpr unsigned k_quit_wait_ms = 2000;

class Lifecycle {
public:
  /** Watches the quit signals from now on, on a thread named "{thread_prefix}-signals"; `app`
   *  sends the quit event to the page. */
  Lifecycle(App& app, MainWindow& window, const std::string& thread_prefix);
  ~Lifecycle();
  Lifecycle(const Lifecycle&) = delete;
  Lifecycle& operator=(const Lifecycle&) = delete;

  /** Runs the GTK main loop until it ends; returns the exit status. */
  int run_loop();
  /** Ends the loop with `status` once the page has finished its writes or the wait has run out;
   *  at once when no page listens. A second request while one waits is ignored (main thread). */
  void request_quit(int status);
  /** The session ends without the user (bus, display or session manager gone): the quit above,
   *  but the page may no longer hold it to ask the user, who is not there to answer. */
  void request_unattended_quit();
  /** SIGTERM, SIGINT or SIGHUP: the quit above; a second one while it waits ends the loop at
   *  once (main thread, from GLib's signal source). */
  void quit_on_signal();
  /** The page's answer to k_quit_requested_event (main thread). */
  void quit_ready();
  /** The page's k_quit_hold_event (main thread). */
  void hold_quit();
  /** The page listens to (true) or stops listening to (false) `event` (main thread). */
  void note_listener(const std::string& event, bool listening);
  /** A new page (or none, after a crash) replaced the page that listened (main thread). */
  void page_replaced() { m_quit_listeners = 0; }

  /** A quit has begun: the program is ending, so nothing should be started again. */
  bool quitting() const { return m_quit_waiting || m_stopping; }
  /** From here on nothing waits for the main loop. */
  void stop() { m_stopping = true; }
  const std::atomic<bool>& stopping() const { return m_stopping; }
  void request_restart() { m_restart = true; }
  bool restart_requested() const { return m_restart; }

private:
  App& m_app;
  MainWindow& m_window;
  std::vector<guint> m_signal_sources;
  int m_quit_listeners = 0;
  bool m_quit_waiting = false;
  bool m_unattended = false;
  guint m_quit_timer = 0;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_exit_status{0};
  std::atomic<bool> m_restart{false};
};

} // namespace tessivo::shell::detail
