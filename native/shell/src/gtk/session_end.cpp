#include "session_end.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <gdk/gdkx.h>

namespace tessivo::shell::detail {
namespace {

constexpr const char* k_manager = "org.gnome.SessionManager";
constexpr const char* k_manager_path = "/org/gnome/SessionManager";
constexpr const char* k_client_interface = "org.gnome.SessionManager.ClientPrivate";
constexpr int k_call_timeout_ms = 2000;

// GDK's own handler ends the process with status 1 at once, before the page can write what it
// holds. Returning here lets Xlib call the display's exit handler below, which returns too:
// the display is then dead (every further call a no-op) and the quit runs without it.
int keep_running_on_io_error(Display*) {
  std::fputs("[shell] the display's connection is gone\n", stderr);
  return 0;
}

void on_io_error_exit(Display*, void* data) {
  static_cast<SessionEnd*>(data)->display_lost();
}

void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  std::fputs("[shell] the session bus is gone: quitting\n", stderr);
  (*static_cast<std::function<void()>*>(data))();
}

} // namespace

SessionEnd::SessionEnd(std::function<void()> quit, const std::string& app_id)
    : m_quit(std::move(quit)) {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    XSetIOErrorHandler(keep_running_on_io_error);
    XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), on_io_error_exit, this);
  }
  m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (m_bus == nullptr) {
    return;
  }
  // GDBus would raise SIGTERM in its own thread, where the quit signals are blocked.
  g_dbus_connection_set_exit_on_close(m_bus, FALSE);
  m_closed_handler = g_signal_connect(m_bus, "closed", G_CALLBACK(on_bus_closed), &m_quit);
  register_client(app_id);
}

SessionEnd::~SessionEnd() {
  if (m_bus == nullptr) {
    return;
  }
  if (m_client_subscription != 0) {
    g_dbus_connection_signal_unsubscribe(m_bus, m_client_subscription);
  }
  g_signal_handler_disconnect(m_bus, m_closed_handler);
  g_object_unref(m_bus);
}

void SessionEnd::register_client(const std::string& app_id) {
  const char* startup_id = g_getenv("DESKTOP_AUTOSTART_ID");
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      m_bus, k_manager, k_manager_path, k_manager, "RegisterClient",
      g_variant_new("(ss)", app_id.c_str(), startup_id != nullptr ? startup_id : ""),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, k_call_timeout_ms, nullptr, nullptr);
  if (reply == nullptr) {
    return; // no session manager here: the bus and the signals still end the program
  }
  // The id is for this process only; a program it starts must not present it again.
  g_unsetenv("DESKTOP_AUTOSTART_ID");
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  m_client_path = path;
  m_client_subscription = g_dbus_connection_signal_subscribe(
      m_bus, k_manager, k_client_interface, nullptr, m_client_path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*,
         gpointer data) { static_cast<SessionEnd*>(data)->on_client_signal(name); },
      this, nullptr);
}

void SessionEnd::on_client_signal(const char* name) {
  const std::string signal = name;
  if (signal == "QueryEndSession") {
    // Nothing to ask: the pending save lands during the quit itself.
    g_dbus_connection_call(m_bus, k_manager, m_client_path.c_str(), k_client_interface,
                           "EndSessionResponse", g_variant_new("(bs)", TRUE, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  } else if (signal == "EndSession" || signal == "Stop") {
    std::fprintf(stderr, "[shell] the session manager asks to end (%s): quitting\n", name);
    m_end_requested = signal == "EndSession";
    m_quit();
  }
}

void SessionEnd::answer_end_session() {
  if (!m_end_requested || m_bus == nullptr || g_dbus_connection_is_closed(m_bus)) {
    return;
  }
  m_end_requested = false;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(m_bus, k_manager, m_client_path.c_str(), k_client_interface,
                                  "EndSessionResponse", g_variant_new("(bs)", TRUE, ""), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, nullptr);
}

void SessionEnd::finished() {
  answer_end_session();
  if (m_client_path.empty() || m_bus == nullptr || g_dbus_connection_is_closed(m_bus)) {
    return;
  }
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(m_bus, k_manager, k_manager_path, k_manager, "UnregisterClient",
                                  g_variant_new("(o)", m_client_path.c_str()), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, nullptr);
  m_client_path.clear();
}

void SessionEnd::display_lost() {
  if (m_display_lost) {
    return;
  }
  m_display_lost = true;
  // Inside Xlib's call: the quit runs from the main loop, as every other end does.
  g_idle_add(
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      &m_quit);
}

} // namespace tessivo::shell::detail
