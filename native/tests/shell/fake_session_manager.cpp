// A stand-in for the desktop's session manager (org.gnome.SessionManager) on the session bus,
// for the end-to-end tests: clients register, and a line "end" on standard input asks every
// registered client to end the session (QueryEndSession, then EndSession), as a logout does.
// Prints one line per event: "ready", "registered APP", "response QUERY|END OK", "unregistered".
#include <cstdio>
#include <gio/gio.h>
#include <string>
#include <unistd.h>

namespace {

// Every registration is answered with this one path, and Manager keeps one client name, so a later
// registration replaces the earlier one.
constexpr const char* k_client_path = "/org/gnome/SessionManager/Client1";
// main picks the interfaces by position: the first goes on the manager's path, the second on the
// client's. Reordering them here would swap the two.
constexpr const char* k_xml = R"(<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="UnregisterClient"><arg type="o" direction="in"/></method>
  </interface>
  <interface name="org.gnome.SessionManager.ClientPrivate">
    <method name="EndSessionResponse"><arg type="b" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

struct Manager {
  GDBusConnection* bus = nullptr;
  std::string client;  // the bus name of the registered client
  bool ending = false; // EndSession sent, so the next response answers it
};

// Output to a pipe is held back in a buffer, so without the flush a test waiting for a line might
// not get it.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Naming the client's bus name as destination sends the signal to that client alone instead of
// broadcasting it.
void emit(Manager& m, const char* signal) {
  g_dbus_connection_emit_signal(m.bus, m.client.c_str(), k_client_path,
                                "org.gnome.SessionManager.ClientPrivate", signal,
                                g_variant_new("(u)", 0u), nullptr);
}

// Serves both objects. GDBus turns away methods that the XML doesn't declare, so the last branch
// can only be EndSessionResponse.
void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
             GVariant* params, GDBusMethodInvocation* call, gpointer data) {
  auto& m = *static_cast<Manager*>(data);
  const std::string name = method;
  if (name == "RegisterClient") {
    // "&s" borrows the string from params instead of copying it, so app must not be used after the
    // call or freed. The null skips the second argument.
    const char* app = nullptr;
    g_variant_get(params, "(&s&s)", &app, nullptr);
    m.client = sender;
    say(std::string("registered ") + app);
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", k_client_path));
  } else if (name == "UnregisterClient") {
    say("unregistered");
    g_dbus_method_invocation_return_value(call, nullptr);
  } else {
    gboolean ok = FALSE;
    g_variant_get(params, "(b&s)", &ok, nullptr);
    say(std::string("response ") + (m.ending ? "END " : "QUERY ") + (ok ? "OK" : "NO"));
    g_dbus_method_invocation_return_value(call, nullptr);
    // The flag is set before EndSession goes out, so the response to it is labelled END: "response
    // QUERY OK", then "response END OK". A "NO" leaves the flag unset, and another "end" line asks
    // again.
    if (!m.ending && ok) {
      m.ending = true;
      emit(m, "EndSession");
    }
  }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto& m = *static_cast<Manager*>(data);
  gchar* line = nullptr;
  // A closed input stays readable, so the watch would fire without pause if it weren't removed.
  // The main loop goes on and still serves bus calls.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    return G_SOURCE_REMOVE;
  }
  // Only the start is compared, because the line still carries its newline. Before a client has
  // registered, the request is dropped.
  if (std::string(line).rfind("end", 0) == 0 && !m.client.empty()) {
    emit(m, "QueryEndSession");
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

} // namespace

int main() {
  Manager m;
  m.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (m.bus == nullptr) {
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(k_xml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(m.bus, "/org/gnome/SessionManager", info->interfaces[0],
                                    &vtable, &m, nullptr, nullptr);
  g_dbus_connection_register_object(m.bus, k_client_path, info->interfaces[1], &vtable, &m, nullptr,
                                    nullptr);
  // The name is asked for after both objects are in place, so a client that finds the name also
  // finds something to call.
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      m.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.gnome.SessionManager", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(input, G_IO_IN, on_input, &m);
  // Printed after the name request has returned and input is watched, so a test can wait for this
  // line before starting its client.
  say("ready");
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
