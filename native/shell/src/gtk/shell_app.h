// The running shell: the application handle behind App. It owns one part per concern (the
// window, the page's bridge and policy, the command router with the plugins, the trays, the
// lifecycle and the threads) and answers App's calls through them.
#pragma once

#include "core/bridge_reader.h"
#include "core/font_families.h"
#include "core/main_thread.h"
#include "core/page_policy.h"
#include "core/page_recovery.h"
#include "core/work_threads.h"
#include "lifecycle.h"
#include "main_window.h"
#include "plugins/pending_writes.h"
#include "routing/command_router.h"
#include "trays.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <tessivo/shell.h>
#include <thread>

namespace tessivo::shell::detail {

struct Options {
  bool automation = false; // TESSIVO_AUTOMATION=1
  bool dev = false;        // TESSIVO_DEV=1
  bool mock_media = false; // TESSIVO_MOCK_MEDIA=1 (with automation only): synthetic devices
};
Options options_from_env();

class ShellApp final : public App {
public:
  ShellApp(Context context, std::set<Plugin> plugins, CommandHandler handler, Options options);
  ~ShellApp() override;
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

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

  /** Routes one call from the page (main thread). */
  void dispatch(const Invocation& call) { m_router.dispatch(call); }
  /** Takes one message of the page (main thread): it is read on the bridge thread, in arrival
   *  order, and its call routed on the main thread, so a large or hostile message never holds
   *  the main loop. `refuse` answers a message that cannot be read, from any thread. */
  void receive_bridge_message(std::shared_ptr<GBytes> text, Invocation::Responder respond,
                              std::function<void(std::string)> refuse);
  /** Another page replaced the one that handed over board texts: what it did not write is
   *  written before the new page reads the files (the file thread runs both in order). */
  void land_writes_of_page_gone();
  /** Stops the threads and writes the board texts the page handed over but did not write;
   *  false when some threads are still busy (the app must then outlive them). */
  bool shut_down();

  const Options& options() const { return m_options; }
  /** The program file as it was at start: after an update replaced it, /proc/self/exe names a
   *  deleted file, while this still names the one to replace or start again. */
  const Result<std::filesystem::path>& program() const { return m_program; }
  const std::string& token() const { return m_bridge.token(); }
  const PagePolicy& page() const { return m_page; }
  const KnownDirs& dirs() const { return m_router.dirs(); }
  MainWindow& main_window() { return m_window; }
  Lifecycle& lifecycle() { return m_lifecycle; }
  PageRecovery& page_recovery() { return m_recovery; }
  Trays& trays() { return m_trays; }
  CommandRouter& router() { return m_router; }
  PendingWrites& pending_writes() { return m_pending_writes; }
  WorkThreads& threads() { return m_threads; }

  /** Runs `fn` on the main thread and waits for its result; nothing when the loop has stopped. */
  template <typename F> auto call_on_main(F fn) -> std::optional<decltype(fn())> {
    return detail::call_on_main(m_main_thread, m_lifecycle.stopping(), std::move(fn));
  }

private:
  void land_pending_writes();

  Context m_ctx;
  Options m_options;
  std::thread::id m_main_thread;
  Result<std::filesystem::path> m_program;
  // Read by work posted to the main loop, which may run after this object is gone.
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

  PagePolicy m_page;
  MainWindow m_window;
  Lifecycle m_lifecycle;
  PageRecovery m_recovery;
  PendingWrites m_pending_writes;
  Trays m_trays;
  BridgeReader m_bridge;
  CommandRouter m_router;
  // Last, so that its threads end before anything their tasks use.
  WorkThreads m_threads;
};

/** Creates the web context, the window "main" and its view for `app`, and starts loading the
 *  page; the page gets the installed font families at document start when they are listed in
 *  time (main thread). */
Result<void> open_main_window(ShellApp& app, FontFamiliesListing& font_families);

} // namespace tessivo::shell::detail
