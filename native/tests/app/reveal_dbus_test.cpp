// The file manager is asked over the real session bus (run under dbus-run-session), with a
// stand-in that owns the freedesktop FileManager1 name and records what it is asked to show.
#include "desktop/reveal_in_finder.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tessivo {
namespace {

// Declares just the one method the test calls: "as" is the list of URIs, "s" the startup id.
constexpr const char* k_interface_xml = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

/** Owns org.freedesktop.FileManager1 on its own thread and main loop. */
class FakeFileManager {
public:
  FakeFileManager() {
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    // Waiting releases the mutex, which the callbacks on the other thread need to set either flag.
    // Afterwards owned() tells which way it went.
    m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_owned || m_failed; });
  }
  ~FakeFileManager() {
    if (m_loop != nullptr) {
      // Ends g_main_loop_run on the other thread. The join that follows is required before the
      // members that thread uses are destroyed.
      g_main_loop_quit(m_loop);
    }
    m_thread.join();
  }
  bool owned() {
    std::lock_guard lock(m_mutex);
    return m_owned;
  }
  /** The URIs of the first ShowItems call, waiting up to five seconds for it. */
  std::vector<std::string> wait_for_uris() {
    // Returns an empty list when no call arrives in time, so the caller's comparison fails instead
    // of hanging.
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return !m_uris.empty(); });
    return m_uris;
  }

private:
  void serve() {
    g_autoptr(GMainContext) context = g_main_context_new();
    // Makes the new context this thread's default, which is where GDBus delivers method calls and
    // name changes. Otherwise they would go to the global context, whose loop nobody runs in this
    // test.
    g_autoptr(GMainContextPusher) pusher = g_main_context_pusher_new(context);
    m_loop = g_main_loop_new(context, FALSE);
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    g_autoptr(GDBusNodeInfo) info = g_dbus_node_info_new_for_xml(k_interface_xml, nullptr);
    static const GDBusInterfaceVTable vtable = {method_cb, nullptr, nullptr, {}};
    guint object = 0;
    guint name = 0;
    if (bus != nullptr && info != nullptr) {
      // The object is registered before the name is requested, so a client that sees the name can
      // already reach the object.
      object =
          g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1",
                                            info->interfaces[0], &vtable, this, nullptr, nullptr);
      name = g_bus_own_name_on_connection(bus, "org.freedesktop.FileManager1",
                                          G_BUS_NAME_OWNER_FLAGS_NONE, acquired_cb, lost_cb, this,
                                          nullptr);
    } else {
      // Wakes the constructor at once instead of letting it wait out its five seconds.
      set_failed();
    }
    // Blocks until the destructor quits the loop; the callbacks below run from here.
    g_main_loop_run(m_loop);
    // Zero means the step was never reached or did not succeed, so there is nothing to undo.
    if (name != 0) {
      g_bus_unown_name(name);
    }
    if (object != 0) {
      g_dbus_connection_unregister_object(bus, object);
    }
    g_main_loop_unref(m_loop);
  }

  void set_failed() {
    std::lock_guard lock(m_mutex);
    m_failed = true;
    m_cv.notify_all();
  }

  static void acquired_cb(GDBusConnection*, const gchar*, gpointer self) {
    auto* fm = static_cast<FakeFileManager*>(self);
    std::lock_guard lock(fm->m_mutex);
    fm->m_owned = true;
    fm->m_cv.notify_all();
  }
  // GDBus calls this both when the name is taken away and when it could not be had in the first
  // place.
  static void lost_cb(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<FakeFileManager*>(self)->set_failed();
  }
  static void method_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
    auto* fm = static_cast<FakeFileManager*>(self);
    if (g_strcmp0(method, "ShowItems") == 0) {
      g_autoptr(GVariantIter) iter = nullptr;
      const gchar* startup = nullptr;
      const gchar* uri = nullptr;
      // "as" yields a new iterator, which the autoptr frees; "&s" only borrows the string from
      // `parameters`, so it must not be freed.
      g_variant_get(parameters, "(as&s)", &iter, &startup);
      std::lock_guard lock(fm->m_mutex);
      while (g_variant_iter_next(iter, "&s", &uri)) {
        // Copies the borrowed text, which lives no longer than the call's parameters.
        fm->m_uris.emplace_back(uri);
      }
      fm->m_cv.notify_all();
    }
    // ShowItems has no out arguments, so the reply is empty, but it has to be sent or the caller
    // keeps waiting for it.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  std::thread m_thread;
  GMainLoop* m_loop = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  // This flag, m_failed and m_uris are shared between the two threads and are touched only under
  // m_mutex.
  bool m_owned = false;
  bool m_failed = false;
  std::vector<std::string> m_uris;
};

TEST(RevealOverDbus, AsksTheFileManagerToShowTheFile) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    GTEST_SKIP() << "needs a session bus";
  }
  auto launcher = system_reveal_launcher();
  EXPECT_FALSE(launcher.show_item("/tmp/notes.md")) << "no file manager on this bus yet";

  FakeFileManager file_manager;
  ASSERT_TRUE(file_manager.owned());
  EXPECT_TRUE(launcher.show_item("/tmp/会議 メモ.md"));
  // The path arrives as a file URI: slashes stay, the space becomes %20 and each UTF-8 byte of the
  // Japanese name is escaped, so 会 is %E4%BC%9A.
  EXPECT_EQ(file_manager.wait_for_uris(),
            (std::vector<std::string>{"file:///tmp/%E4%BC%9A%E8%AD%B0%20%E3%83%A1%E3%83%A2.md"}));
}

} // namespace
} // namespace tessivo
