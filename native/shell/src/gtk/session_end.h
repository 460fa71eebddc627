// Ends of a session that come without a signal: the session bus closing, the display going
// away, and the desktop's end-of-session request (org.gnome.SessionManager, where one runs).
// Each runs the same quit as a signal, so the pending save lands, the data folder's lock is
// released and the exit status is 0.
#pragma once

#include <functional>
#include <gio/gio.h>
#include <string>

namespace tessivo::shell::detail {

class SessionEnd {
public:
  /** `quit` runs on the main loop, once per end noticed; `app_id` names this program to the
   *  session manager. Call after GTK has opened the display. */
  SessionEnd(std::function<void()> quit, const std::string& app_id);
  ~SessionEnd();
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

  /** The loop has ended: answers a pending end-of-session request and leaves the session. */
  void finished();

  /** The display's connection broke (from Xlib's handler, main thread). */
  void display_lost();

private:
  void register_client(const std::string& app_id);
  void on_client_signal(const char* name);
  void answer_end_session();

  std::function<void()> m_quit;
  GDBusConnection* m_bus = nullptr;
  gulong m_closed_handler = 0;
  std::string m_client_path;
  guint m_client_subscription = 0;
  bool m_end_requested = false;
  bool m_display_lost = false;
};

} // namespace tessivo::shell::detail
