/*
 * Decides whether this process may run a data folder or has to give way to the one already running
 * it. The file lock gives the verdict; the GApplication registration only adds a way to reach the
 * owner, so a missing session bus does not stop a first start. Instance::claim takes the lock,
 * registers a name derived from the folder's path and turns both answers into a role. An instance
 * that got the name can then take a handler through on_activate and give the name up early through
 * release_bus_name, which leaves the lock held.
 */
#include "single_instance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gio/gio.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace tessivo::shell::detail {
namespace {

namespace fs = std::filesystem;

// Links are resolved in the part of the path that exists and the rest is only normalised, so a
// folder not created yet can still be compared. On an error the text comes back unchanged.
std::string canonical_or_same(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// The home of the account, not $HOME: a program started with another HOME has another folder.
std::string own_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an account entry gives return value 0 with `found` null, so both are tested.
  // The strings of `entry` point into `buffer`, which is why the result is copied into a
  // std::string.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

void run_show(GApplication*, gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
}

// GLib calls this when the closure goes away, which makes the signal connection the owner of the
// heap-allocated function.
void free_show(gpointer data, GClosure*) {
  delete static_cast<std::function<void()>*>(data);
}

} // namespace

std::string already_running_text(const std::string& product_name, const std::string& data_dir) {
  return product_name + " はすでに起動しています（データフォルダ: " + data_dir + "）";
}

std::string instance_bus_id(const std::string& identifier, const std::string& data_dir,
                            const std::string& own_home_dir) {
  const std::string folder = canonical_or_same(data_dir);
  // Both sides are canonicalised, so a home reached through a link still gets the bare identifier.
  // With an unknown home the digest form is used.
  if (!own_home_dir.empty() &&
      folder == canonical_or_same(own_home_dir + "/.local/share/" + identifier)) {
    return identifier;
  }
  // Equal folders hash to equal ids in every process, which is how a second start finds the first.
  // The word before the digits matters: a part of a bus name must not begin with a digit, and a
  // digest may.
  g_autofree gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  return identifier + ".Folder" + std::string(digest).substr(0, 16);
}

Result<std::optional<UniqueFd>> lock_data_folder(const std::string& data_dir,
                                                 const std::string& short_name) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) {
    return make_error("cannot create the data folder " + data_dir + ": " + ec.message());
  }
  const std::string file = data_dir + "/" + short_name + ".lock";
  // Close-on-exec: a program this one starts must never keep the folder locked after it ends.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) {
    return make_error("cannot open " + file + ": " + std::strerror(errno));
  }
  // A lock held elsewhere is a success with an empty optional, kept apart from real errors; a
  // signal just repeats the attempt. The kernel drops the lock when its holder ends, so a leftover
  // file blocks nobody.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return std::optional<UniqueFd>();
    }
    if (errno != EINTR) {
      return make_error("cannot lock " + file + ": " + std::strerror(errno));
    }
  }
  return std::optional<UniqueFd>(std::move(fd));
}

Instance Instance::claim(const Identity& identity, const std::string& data_dir) {
  Instance instance;
  instance.m_data_dir = data_dir;
  bool folder_free = true;
  // Three outcomes: an error leaves folder_free true and goes on without a lock, a held descriptor
  // is kept in the instance, and an empty optional means another process has the folder.
  if (auto lock = lock_data_folder(data_dir, identity.short_name); !lock) {
    // A folder that cannot be locked (a read-only home) does not stop the program.
    std::fprintf(stderr, "[shell] %s; starting without the data folder's lock\n",
                 lock.error().c_str());
  } else if (lock.value()) {
    instance.m_lock = std::move(*lock.value());
  } else {
    folder_free = false;
  }

  const std::string id = instance_bus_id(identity.identifier, data_dir, own_home());
  instance.m_app = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_autoptr(GError) error = nullptr;
  const bool registered = g_application_register(instance.m_app, nullptr, &error) != FALSE;
  const bool remote = registered && g_application_get_is_remote(instance.m_app) != FALSE;
  if (!folder_free) {
    if (remote) {
      g_application_activate(instance.m_app);
      // The call is only queued: it must leave before this process ends.
      if (GDBusConnection* bus = g_application_get_dbus_connection(instance.m_app)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      }
      instance.m_role = Role::Presented;
    } else {
      instance.m_role = Role::Refused;
    }
    return instance;
  }
  if (!registered) {
    std::fprintf(stderr, "[shell] no session bus (%s): a second start cannot show this window\n",
                 error != nullptr ? error->message : "unknown error");
  } else if (remote) {
    // Only a program that is ending still holds the name of a folder whose lock is free.
    std::fprintf(stderr, "[shell] %s is still held by an ending program\n", id.c_str());
  }
  // Stays false without a bus or when the name is taken; on_activate and release_bus_name then do
  // nothing.
  instance.m_owns_name = registered && !remote;
  return instance;
}

// The source is left with a null m_app and no name, so its destructor does not drop the reference
// that moved here.
Instance::Instance(Instance&& other) noexcept
    : m_role(other.m_role), m_data_dir(std::move(other.m_data_dir)),
      m_lock(std::move(other.m_lock)), m_app(std::exchange(other.m_app, nullptr)),
      m_owns_name(std::exchange(other.m_owns_name, false)) {}

Instance::~Instance() {
  if (m_app != nullptr) {
    g_object_unref(m_app);
  }
}

void Instance::on_activate(std::function<void()> show) {
  if (!m_owns_name) {
    return;
  }
  g_signal_connect_data(m_app, "activate", G_CALLBACK(run_show),
                        new std::function<void()>(std::move(show)), free_show, GConnectFlags{});
}

void Instance::release_bus_name() {
  GDBusConnection* bus = m_owns_name ? g_application_get_dbus_connection(m_app) : nullptr;
  if (bus == nullptr) {
    return;
  }
  // Cleared before the call, so a second release returns early. The call waits at most 1000 ms and
  // its outcome is ignored.
  m_owns_name = false;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", g_application_get_application_id(m_app)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
}

} // namespace tessivo::shell::detail
