// A stand-in for the desktop's Settings portal on the session bus: it answers
// org.freedesktop.appearance color-scheme and emits SettingChanged for every number read from
// standard input (0 no preference, 1 prefer dark, 2 prefer light). Prints "ready" once it owns
// the portal's name.
//   settings_portal <initial color-scheme>
#include <cstdio>
#include <cstdlib>
#include <gio/gio.h>
#include <string>

namespace {

constexpr const char* k_name = "org.freedesktop.portal.Desktop";
constexpr const char* k_path = "/org/freedesktop/portal/desktop";
constexpr const char* k_interface = "org.freedesktop.portal.Settings";
constexpr const char* k_namespace = "org.freedesktop.appearance";
constexpr const char* k_key = "color-scheme";

// GDBus checks calls against this description before on_call sees them, so the handler can unpack
// its arguments without testing their types first.
constexpr const char* k_introspection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// Shared by on_call and on_input, which both run on the main loop's thread, so it needs no lock.
struct Portal {
  guint32 scheme = 0;
  GDBusConnection* bus = nullptr;
};

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* call, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  // The value starts out floating and is taken over by whichever reply packs it; only the
  // not-found path has to free it by hand.
  GVariant* value = g_variant_new_uint32(portal->scheme);
  // Handled first because its argument is a list of namespaces, which the two-string unpacking
  // below would not fit. The list is not consulted: the one setting is returned whatever was asked
  // for.
  if (g_strcmp0(method, "ReadAll") == 0) {
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&keys, "{sv}", k_key, value);
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&all, "{sa{sv}}", k_namespace, &keys);
    g_dbus_method_invocation_return_value(call, g_variant_new("(a{sa{sv}})", &all));
    return;
  }
  const char* ns = nullptr;
  const char* key = nullptr;
  // The & forms borrow the strings from parameters, so neither is freed.
  g_variant_get(parameters, "(&s&s)", &ns, &key);
  if (g_strcmp0(ns, k_namespace) != 0 || g_strcmp0(key, k_key) != 0) {
    // Sinking turns the floating reference into an owned one, which the unref then releases.
    g_variant_unref(g_variant_ref_sink(value));
    g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  // The older Read wraps the value in one more variant, as real portals do.
  GVariant* answer = g_strcmp0(method, "Read") == 0 ? g_variant_new_variant(value) : value;
  // For scheme 1, ReadOne answers with a variant holding 1, and Read with a variant holding a
  // variant holding 1.
  g_dbus_method_invocation_return_value(call, g_variant_new("(v)", answer));
}

// The description declares a single property, version, so the requested name needs no check.
GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
                 gpointer) {
  return g_variant_new_uint32(2);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  g_autofree char* line = nullptr;
  // End of input and read errors both end the process with status 0.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    std::exit(0); // the test has gone
  }
  // Stored before the signal goes out, so a client that reads the setting on hearing it gets the
  // new value. strtoul stops at the line end, and text that is no number counts as 0.
  portal->scheme = static_cast<guint32>(std::strtoul(line, nullptr, 10));
  g_dbus_connection_emit_signal(
      portal->bus, nullptr, k_path, k_interface, "SettingChanged",
      g_variant_new("(ssv)", k_namespace, k_key, g_variant_new_uint32(portal->scheme)), nullptr);
  // Waits until the signal has been written to the bus, so whoever reads the "changed" line knows
  // it has been sent.
  g_dbus_connection_flush_sync(portal->bus, nullptr, nullptr);
  std::printf("changed %u\n", portal->scheme);
  std::fflush(stdout);
  // Keeps the watch installed for the next line.
  return TRUE;
}

void on_acquired(GDBusConnection*, const char*, gpointer) {
  std::printf("ready\n");
  // Output to a pipe is buffered, so without the flush a waiting test would not see the line.
  std::fflush(stdout);
}

// Also called when the name cannot be had in the first place, for instance because a real portal
// owns it.
void on_lost(GDBusConnection*, const char*, gpointer) {
  std::fprintf(stderr, "settings_portal: cannot own %s\n", k_name);
  std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
  Portal portal;
  portal.scheme = argc > 1 ? static_cast<guint32>(std::strtoul(argv[1], nullptr, 10)) : 0;
  g_autoptr(GError) error = nullptr;
  portal.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (portal.bus == nullptr) {
    std::fprintf(stderr, "settings_portal: %s\n", error->message);
    return 1;
  }
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(k_introspection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
  // The object is registered before the name is requested, so no client can find the name while
  // nothing answers behind it.
  g_dbus_connection_register_object(portal.bus, k_path, node->interfaces[0], &vtable, &portal,
                                    nullptr, &error);
  if (error != nullptr) {
    std::fprintf(stderr, "settings_portal: %s\n", error->message);
    return 1;
  }
  g_bus_own_name_on_connection(portal.bus, k_name, G_BUS_NAME_OWNER_FLAGS_NONE, on_acquired,
                               on_lost, nullptr, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &portal);
  // Nothing quits this loop; the process ends through the exits in on_input and on_lost, so portal
  // stays valid on main's stack for the callbacks.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
