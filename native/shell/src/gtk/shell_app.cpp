/*
 * Carries App's calls to the parts that do the work on the main thread. Window and tray calls wait
 * in call_on_main() and fall back to false, an empty state or an error when the loop has stopped,
 * while emit() and exit() post their work and return. A page message is read on the bridge thread
 * and comes back to the main thread to be dispatched. At the end, shut_down() stops the threads
 * and then writes what the page left unwritten.
 */
#include "shell_app.h"

#include "core/bridge_message.h"
#include "plugins/updater/install.h"

#include <cstdio>
#include <cstdlib>

namespace tessivo::shell::detail {

namespace {

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  // Only the exact text "1" counts: "true" and "01" are false, as is an unset variable.
  return v != nullptr && std::string(v) == "1";
}

} // namespace

Options options_from_env() {
  // Filled by position, so the order must follow the fields of Options.
  return Options{env_flag("TESSIVO_AUTOMATION"), env_flag("TESSIVO_DEV"),
                 env_flag("TESSIVO_MOCK_MEDIA")};
}

ShellApp::ShellApp(Context context, std::set<Plugin> plugins, CommandHandler handler,
                   Options options)
    : m_ctx(std::move(context)), m_options(options), m_main_thread(std::this_thread::get_id()),
      m_program(running_program()), m_page(m_ctx), m_window(m_ctx.window.label),
      m_lifecycle(*this, m_window, m_ctx.identity.short_name), m_trays(*this),
      m_bridge(m_ctx.window.label), m_router(*this, m_ctx, std::move(plugins), std::move(handler)),
      m_threads(m_ctx.identity.short_name) {}

ShellApp::~ShellApp() {
  *m_alive = false;
}

void ShellApp::run_on_main(std::function<void()> fn) {
  post_to_main(std::move(fn));
}

void ShellApp::spawn(std::function<void()> task) {
  m_threads.pool.post(std::move(task));
}

void ShellApp::emit(const std::string& event, const Json& payload) {
  // Built before posting, so the caller's payload need not outlive this call.
  std::string script = event_dispatch_script(event, payload);
  run_on_main([this, script = std::move(script)] { m_window.evaluate(script); });
}

bool ShellApp::has_window(const std::string& label) {
  return call_on_main([&] { return m_window.has(label); }).value_or(false);
}

bool ShellApp::show_window(const std::string& label) {
  return call_on_main([&] { return m_window.show(label); }).value_or(false);
}

bool ShellApp::focus_window(const std::string& label) {
  return call_on_main([&] { return m_window.focus(label); }).value_or(false);
}

void ShellApp::exit(int status) {
  run_on_main([this, status] { m_lifecycle.request_quit(status); });
}

Result<void> ShellApp::create_tray(TrayConfig config) {
  auto done = call_on_main([&] { return m_trays.create(std::move(config)); });
  // Two layers: an empty `done` means the loop has stopped, otherwise it holds the tray's own
  // success or error.
  return done ? *done : Result<void>(make_error("the application is shutting down"));
}

bool ShellApp::has_tray(const std::string& id) {
  return call_on_main([&] { return m_trays.has(id); }).value_or(false);
}

Result<void> ShellApp::set_tray_title(const std::string& id, const std::string& title) {
  auto done = call_on_main([&] { return m_trays.set_title(id, title); });
  return done ? *done : Result<void>(make_error("the application is shutting down"));
}

std::optional<TrayState> ShellApp::tray_state(const std::string& id) {
  // Flattens the nested optional: an unknown id and a stopped loop both give nullopt.
  return call_on_main([&] { return m_trays.state(id); }).value_or(std::nullopt);
}

Result<UniqueFd> ShellApp::fs_open_scoped(const std::string& command, const std::string& path,
                                          int flags) const {
  return m_router.fs_open_scoped(command, path, flags);
}

void ShellApp::receive_bridge_message(std::shared_ptr<GBytes> text, Invocation::Responder respond,
                                      std::function<void(std::string)> refuse) {
  m_threads.bridge.post([this, text = std::move(text), respond = std::move(respond),
                         refuse = std::move(refuse)]() mutable {
    auto call = m_bridge.read(std::move(text), std::move(respond), refuse);
    if (!call) {
      return;
    }
    post_to_main([this, alive = m_alive, call = std::move(*call)] {
      // `this` may already be destroyed here; the shared flag outlives it and must be tested
      // before m_router is touched.
      if (*alive) {
        m_router.dispatch(call);
      }
    });
  });
}

bool ShellApp::shut_down() {
  // Comes first, so that a task blocked in call_on_main() does not wait for a loop that no longer
  // runs while its thread is being stopped.
  m_lifecycle.stop();
  const bool all = m_threads.stop();
  land_pending_writes();
  m_trays.remove_files();
  return all;
}

void ShellApp::land_writes_of_page_gone() {
  m_threads.io.post([this] {
    // Landing comes before forgetting, or the old page's texts would be dropped unwritten.
    land_pending_writes();
    m_pending_writes.forget_page();
  });
}

void ShellApp::land_pending_writes() {
  // Nothing is held when the page finished its own writes before the end.
  auto scope = m_router.fs_scope("write_text_file_unless_changed");
  if (!scope) {
    return;
  }
  // GLib counts microseconds: 1,500,000 becomes 1500 ms.
  const auto now_ms = g_get_real_time() / 1000;
  for (const std::string& line :
       detail::land_pending_writes(m_pending_writes, scope.value(), now_ms)) {
    std::fprintf(stderr, "[shell] a board the page could not write: %s\n", line.c_str());
  }
}

} // namespace tessivo::shell::detail
