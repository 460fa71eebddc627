#include "color_scheme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace tessivo::shell::detail {
namespace {

constexpr const char* k_portal = "org.freedesktop.portal.Desktop";
constexpr const char* k_portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* k_settings = "org.freedesktop.portal.Settings";
constexpr const char* k_namespace = "org.freedesktop.appearance";
constexpr const char* k_key = "color-scheme";
constexpr const char* k_gtk_dark = "gtk-application-prefer-dark-theme";
constexpr int k_read_timeout_ms = 5000;

/** Lives as long as the process, as the subscription that uses it. */
struct Follower {
  /** GTK's dark preference before the portal said anything: what "no preference" returns to. */
  gboolean gtk_default = FALSE;
};

void apply(const Follower& follower, GVariant* value) {
  // Read answers the value wrapped in one more variant than SettingChanged carries.
  g_autoptr(GVariant) v = g_variant_ref(value);
  while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  std::optional<bool> dark;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
    dark = prefer_dark_for_scheme(g_variant_get_uint32(v));
  }
  const gboolean want = dark ? (*dark ? TRUE : FALSE) : follower.gtk_default;
  GtkSettings* settings = gtk_settings_get_default();
  gboolean now = FALSE;
  g_object_get(settings, k_gtk_dark, &now, nullptr);
  if (now != want) {
    g_object_set(settings, k_gtk_dark, want, nullptr);
  }
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer follower) {
  const char* ns = nullptr;
  const char* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
    return;
  }
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, k_namespace) == 0 && g_strcmp0(key, k_key) == 0) {
    apply(*static_cast<Follower*>(follower), value);
  }
}

void on_read(GObject* source, GAsyncResult* result, gpointer follower) {
  // No portal, or one without the key: GTK's own preference stays.
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply != nullptr) {
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    apply(*static_cast<Follower*>(follower), value);
  }
}

void on_bus(GObject*, GAsyncResult* result, gpointer follower) {
  // The connection stays for the life of the process: it carries the subscription.
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) {
    return;
  }
  // Any sender: the portal's unique name may change when it restarts.
  g_dbus_connection_signal_subscribe(bus, nullptr, k_settings, "SettingChanged", k_portal_path,
                                     k_namespace, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed,
                                     follower, nullptr);
  g_dbus_connection_call(bus, k_portal, k_portal_path, k_settings, "Read",
                         g_variant_new("(ss)", k_namespace, k_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, k_read_timeout_ms, nullptr, on_read, follower);
}

} // namespace

std::optional<bool> prefer_dark_for_scheme(uint32_t scheme) {
  if (scheme == 1) {
    return true;
  }
  if (scheme == 2) {
    return false;
  }
  return std::nullopt;
}

void follow_desktop_color_scheme() {
  auto* follower = new Follower;
  g_object_get(gtk_settings_get_default(), k_gtk_dark, &follower->gtk_default, nullptr);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, follower);
}

} // namespace tessivo::shell::detail
