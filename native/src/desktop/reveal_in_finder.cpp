#include "reveal_in_finder.h"

#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <tessivo/child_signals.h>

namespace tessivo {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_file_manager = "org.freedesktop.FileManager1";

/** Whether the bus has the file manager running or can start it on demand. */
bool file_manager_reachable(GDBusConnection* bus) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", k_file_manager), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
      nullptr, &error);
  if (owned != nullptr) {
    gboolean has_owner = FALSE;
    g_variant_get(owned, "(b)", &has_owner);
    if (has_owner) {
      return true;
    }
  } else {
    g_clear_error(&error); // the next call may set it again
  }
  g_autoptr(GVariant) names = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 1000,
      nullptr, &error);
  if (names == nullptr) {
    return false;
  }
  g_autoptr(GVariantIter) iter = nullptr;
  const char* name = nullptr;
  bool found = false;
  g_variant_get(names, "(as)", &iter);
  while (g_variant_iter_next(iter, "&s", &name)) {
    if (g_strcmp0(name, k_file_manager) == 0) {
      found = true;
    }
  }
  return found;
}

bool show_item_over_dbus(const std::string& file) {
  // Without a session bus address GLib would try to autolaunch one; a missing bus simply
  // means there is no file manager to ask.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') {
    return false;
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    return false;
  }
  if (!file_manager_reachable(bus)) {
    return false;
  }
  g_autofree gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (uri == nullptr) {
    return false;
  }
  const gchar* uris[] = {uri, nullptr};
  // No callback: the call goes out without waiting for the file manager's answer.
  g_dbus_connection_call(bus, k_file_manager, "/org/freedesktop/FileManager1", k_file_manager,
                         "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}

Result<void> spawn_with_glib(const std::vector<std::string>& argv) {
  std::vector<gchar*> args;
  for (const auto& a : argv) {
    args.push_back(const_cast<gchar*>(a.c_str()));
  }
  args.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib starts the program through an intermediate child, so it is
  // never left as a zombie and nothing waits for it. It keeps our standard streams.
  if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, unblock_signals_in_child,
                     nullptr, nullptr, &error)) {
    return make_error(error != nullptr ? error->message : "failed to start " + argv.front());
  }
  return {};
}

} // namespace

RevealLauncher system_reveal_launcher() {
  return {show_item_over_dbus, spawn_with_glib};
}

Result<void> reveal_in_finder(const std::string& path, const RevealLauncher& launcher) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    return make_error("path does not exist: " + path);
  }
  if (fs::is_regular_file(fs::status(path, ec))) {
    if (launcher.show_item(fs::absolute(path, ec).string())) {
      return {};
    }
    fs::path folder = fs::path(path).parent_path();
    return launcher.spawn_detached({"xdg-open", folder.empty() ? "." : folder.string()});
  }
  return launcher.spawn_detached({"xdg-open", path});
}

Result<void> reveal_in_finder(const std::string& path) {
  return reveal_in_finder(path, system_reveal_launcher());
}

} // namespace tessivo
