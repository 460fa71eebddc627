// The running shell: the application handle behind App, owning the window, the web view, the
// tray items and the threads that commands run on.
#pragma once

#include "../grants.h"
#include "../plugins/store.h"
#include "../plugins/updater/updater.h"
#include "../scope.h"
#include "../tray_model.h"
#include "font_families.h"
#include "work_queue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <gtk/gtk.h>
#include <map>
#include <mutex>
#include <set>
#include <tessivo/shell.h>
#include <thread>
#include <webkit2/webkit2.h>

typedef struct _AppIndicator AppIndicator;

namespace tessivo::shell::detail {

/** Sent to the page when the program is about to end: the page finishes its pending writes and
 *  then emits k_quit_ready_event. The program waits for that at most k_quit_wait_ms. */
inline constexpr const char* k_quit_requested_event = "tessivo://quit-requested";
inline constexpr const char* k_quit_ready_event = "tessivo://quit-ready";
/** The page asks the user before the program ends (a board it could not save): the wait is no
 *  longer bounded, and the page's k_quit_ready_event ends the program. */
inline constexpr const char* k_quit_hold_event = "tessivo://quit-hold";
inline constexpr unsigned k_quit_wait_ms = 2000;

struct Options {
  bool automation = false; // TESSIVO_AUTOMATION=1
  bool dev = false;        // TESSIVO_DEV=1
  bool mock_media = false; // TESSIVO_MOCK_MEDIA=1 (with automation only): synthetic devices
};
Options options_from_env();

/** Runs `fn` on the main loop soon. Needs no ShellApp, so that an answer given after the window
 *  has gone (by a thread that outlived the loop) touches nothing that was freed. */
void post_to_main(std::function<void()> fn);
/** Runs `fn` from a GLib callback, where no exception may unwind through the loop's C frames: a
 *  failure is logged and the loop goes on. */
void log_failures(const std::function<void()>& fn) noexcept;

class ShellApp final : public App {
public:
  ShellApp(Context context, std::set<Plugin> plugins, CommandHandler handler, Options options);
  ~ShellApp() override;

  // App
  void emit(const std::string& event, const Json& payload) override;
  bool has_window(const std::string& label) override;
  bool show_window(const std::string& label) override;
  bool focus_window(const std::string& label) override;
  void exit(int status) override;
  void run_on_main(std::function<void()> fn) override;
  void spawn(std::function<void()> task) override;
  Result<void> create_tray(TrayConfig config) override;
  bool has_tray(const std::string& id) override;
  Result<void> set_tray_title(const std::string& id, const std::string& title) override;
  std::optional<TrayState> tray_state(const std::string& id) override;
  const Context& context() const override { return m_ctx; }
  Result<UniqueFd> fs_open_scoped(const std::string& command, const std::string& path,
                                  int flags) const override;

  /** Creates the web context, the window and its view, and starts loading the page; the page
   *  gets the installed font families at document start when they are listed in time. */
  Result<void> create_window(FontFamiliesListing& font_families);
  /** Runs the GTK main loop until exit; returns the exit status. */
  int run_loop();
  /** Ends the loop with `status` once the page has finished its writes or the wait has run out;
   *  at once when no page listens. A second request while one waits is ignored (main thread). */
  void request_quit(int status);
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
  /** Stops the threads; false when some are still busy (the app must then outlive them). */
  bool shut_down();
  bool restart_requested() const { return m_restart; }
  /** The program file as it was at start: after an update replaced it, /proc/self/exe names a
   *  deleted file, while this still names the one to replace or start again. */
  const Result<std::filesystem::path>& program() const { return m_program; }

  // Used by the window, the bridge and the plugins (main thread unless noted).
  bool on_main_thread() const { return std::this_thread::get_id() == m_main_thread; }
  /** Runs `fn` on the main thread and waits for its result; nothing when the loop has stopped. */
  template <typename F> auto call_on_main(F fn) -> std::optional<decltype(fn())>;

  bool is_own_uri(const std::string& uri) const;
  const std::string& token() const { return m_token; }
  const Options& options() const { return m_options; }
  const KnownDirs& dirs() const { return m_dirs; }
  GtkWindow* window() const { return m_window; }
  void window_destroyed() {
    m_window = nullptr;
    m_view = nullptr;
  }
  WebKitWebView* view() const { return m_view; }
  std::string csp_for(const std::string& key) const;

  /** Routes one call from the page (main thread). */
  void dispatch(const Invocation& call);
  /** Takes one message of the page (main thread): it is read on the bridge thread, in arrival
   *  order, and its call routed on the main thread, so a large or hostile message never holds
   *  the main loop. `refuse` answers a message that cannot be read, from any thread. */
  void receive_bridge_message(std::shared_ptr<GBytes> text, Invocation::Responder respond,
                              std::function<void(std::string)> refuse);

  /** Calls the tray's menu handler as a click on the item would (main thread). */
  bool activate_tray_item(const std::string& tray_id, const std::string& item_id);

  void remember_button_press(const GdkEventButton* event);
  bool start_dragging();
  bool always_on_top() const { return m_always_on_top; }
  void set_always_on_top(bool on);
  void request_restart() { m_restart = true; }
  /** Answers the next dialog with a scripted value instead of showing it (automation only). */
  std::optional<Json> take_dialog_answer();
  void queue_dialog_answers(const Json& answers);

private:
  struct Tray {
    TrayModel model;
    AppIndicator* indicator = nullptr;
    GtkWidget* menu = nullptr;
    std::string icon_dir = {}; // written for the indicator, removed at the end
  };

  void dispatch_plugin(const PluginName& name, const Invocation& call);
  void run_main_plugin(const PluginName& name, const Invocation& call);
  void run_path_plugin(const std::string& command, const Invocation& call);
  void run_app_plugin(const std::string& command, const Invocation& call);
  void run_event_plugin(const std::string& command, const Invocation& call);
  void run_process_plugin(const std::string& command, const Invocation& call);
  void run_dialog_plugin(const std::string& command, const Invocation& call);
  void run_window_plugin(const std::string& command, const Invocation& call);
  void run_automation_plugin(const std::string& command, const Invocation& call);
  void run_updater_plugin(const std::string& command, const Invocation& call);
  Result<void> build_tray_indicator(Tray& tray);
  void remove_tray_files();

  Context m_ctx;
  std::set<Plugin> m_plugins;
  UpdaterPlugin m_updater;
  CommandHandler m_handler;
  Options m_options;
  GrantTable m_grants;
  KnownDirs m_dirs;
  std::string m_token;
  std::map<std::string, std::string> m_csp; // page key => header value ("" => any page)
  std::thread::id m_main_thread;
  Result<std::filesystem::path> m_program;
  std::vector<guint> m_signal_sources;

  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  WebKitWebContext* m_web_context = nullptr;
  struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };
  std::unique_ptr<GdkEvent, EventFree> m_last_press;
  bool m_always_on_top = false;

  std::map<std::string, std::unique_ptr<Tray>> m_trays;
  std::deque<Json> m_dialog_answers;

  StoreRegistry m_stores;
  // The long message whose parts are arriving (bridge thread only).
  struct PendingParts {
    std::uint64_t message = 0;
    std::size_t count = 0;
    std::size_t next = 0;
    std::string text;
  };
  std::optional<PendingParts> m_parts;
  WorkQueue m_bridge{"tessivo-bridge", 1};
  WorkQueue m_commands{"tessivo-cmd", 1};
  WorkQueue m_io{"tessivo-io", 1};
  // Secret Service calls wait on another process: never in front of file or store work.
  WorkQueue m_secrets{"tessivo-secrets", 1};
  WorkQueue m_pool{"tessivo-pool", 4};

  int m_quit_listeners = 0;
  bool m_quit_waiting = false;
  guint m_quit_timer = 0;

  std::atomic<bool> m_stopping{false};
  // Read by work posted to the main loop, which may run after this object is gone.
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
  std::atomic<int> m_exit_status{0};
  std::atomic<bool> m_restart{false};
};

template <typename F> auto ShellApp::call_on_main(F fn) -> std::optional<decltype(fn())> {
  using R = decltype(fn());
  if (on_main_thread()) {
    return fn();
  }
  // The caller may give up while shutting down; the posted task then must not touch the
  // caller's stack, so it runs only under the lock and only if nobody gave up.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool abandoned = false;
    std::optional<R> result;
  };
  auto shared = std::make_shared<Shared>();
  run_on_main([shared, &fn] {
    std::lock_guard lock(shared->mutex);
    if (!shared->abandoned) {
      shared->result.emplace(fn());
      shared->cv.notify_all();
    }
  });
  std::unique_lock lock(shared->mutex);
  while (!shared->result) {
    if (shared->cv.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
        m_stopping && !shared->result) {
      shared->abandoned = true;
      return std::nullopt;
    }
  }
  return std::move(shared->result);
}

} // namespace tessivo::shell::detail
