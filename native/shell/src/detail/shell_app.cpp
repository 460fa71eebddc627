/*
 * Runs the program around one GTK main loop. Construction settles the policies, the token and the
 * signal sources. After that the window, the view, the trays and the quit state are used on the
 * main thread, and calls from other threads reach them through call_on_main or run_on_main. A quit
 * passes through request_quit, which may wait for the page, and ends in end_loop. run_loop must
 * return before shut_down stops the queues, and the object may go only when no queue is still
 * busy.
 */
#include "shell_app.h"

#include "../atomic_file.h"
#include "../bridge_message.h"
#include "../csp.h"
#include "../plugins/updater/install.h"
#include "quit_signals.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <libayatana-appindicator/app-indicator.h>
#include <sodium.h>
#include <stdexcept>
#include <unistd.h>

namespace tessivo::shell::detail {

namespace {

// Only the exact value "1" switches a flag on: unset, empty, "0" and "true" all read as false.
bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string(v) == "1";
}

// 256 bits from the system's secure source: nothing in the page can guess or derive it.
std::string random_token() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) {
    throw std::runtime_error("libsodium could not be initialised");
  }
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two hex digits for each byte and one terminator: 32 bytes need 65 characters, and the token is
  // 64 long.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return hex;
}

// Does not free the callable: GLib calls free_posted once the source is done with, so the function
// is deleted even if the loop drops it before it runs.
gboolean run_posted(gpointer data) {
  log_failures(*static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

// The source stays installed, because a second signal must still reach quit_on_signal to cut a
// wait short. The destructor removes it.
gboolean on_quit_signal(gpointer data) {
  log_failures([data] { static_cast<ShellApp*>(data)->quit_on_signal(); });
  return G_SOURCE_CONTINUE;
}

} // namespace

void log_failures(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[shell] work on the main thread failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[shell] work on the main thread failed\n");
  }
}

// The values are positional and must keep the field order of Options: automation, dev, mock_media.
Options options_from_env() {
  return Options{env_flag("TESSIVO_AUTOMATION"), env_flag("TESSIVO_DEV"),
                 env_flag("TESSIVO_MOCK_MEDIA")};
}

// Members are built in the order the header declares them, not the order listed here: m_ctx must
// come before m_grants and m_dirs, and m_dirs before m_stores. Construct this on the thread that
// will run the GTK loop, since that thread is recorded as the main one. Throws when no token can
// be made.
ShellApp::ShellApp(Context context, std::set<Plugin> plugins, CommandHandler handler,
                   Options options)
    : m_ctx(std::move(context)), m_plugins(std::move(plugins)), m_handler(std::move(handler)),
      m_options(options), m_grants(m_ctx.grants), m_dirs(known_dirs(m_ctx.identity.identifier)),
      m_token(random_token()), m_main_thread(std::this_thread::get_id()),
      m_program(running_program()), m_stores(m_dirs.app_data) {
  // Logout, shutdown and Ctrl+C end the program through the same quit as its menu.
  m_signal_sources = watch_quit_signals(on_quit_signal, this);
  // Each page gets the shared hashes plus its own, and `all` gathers everyone's. With shared {A},
  // page p {B} and page q {C}, p allows A and B, while the "" entry allows A, B and C.
  std::vector<std::string> all = m_ctx.script_hashes;
  for (const auto& [page, hashes] : m_ctx.inline_script_hashes) {
    auto sources = m_ctx.script_hashes;
    sources.insert(sources.end(), hashes.begin(), hashes.end());
    m_csp[page] = csp_with_script_sources(m_ctx.csp, sources);
    all.insert(all.end(), hashes.begin(), hashes.end());
  }
  m_csp[""] = csp_with_script_sources(m_ctx.csp, all);
}

// The signal sources and the quit timer hold a bare pointer to this object, so both must be gone
// before its memory is.
ShellApp::~ShellApp() {
  *m_alive = false;
  for (guint source : m_signal_sources) {
    g_source_remove(source);
  }
  // A quit still waiting for the page must not fire into a freed shell.
  if (m_quit_timer != 0) {
    g_source_remove(m_quit_timer);
  }
}

// An unknown key falls back to the "" entry. The constructor always stores that entry, so at()
// does not throw.
std::string ShellApp::csp_for(const std::string& key) const {
  auto it = m_csp.find(key);
  return it != m_csp.end() ? it->second : m_csp.at("");
}

// The slash is part of the prefix, so a longer host name that merely begins with "localhost" does
// not match. The form without a slash is compared whole.
bool ShellApp::is_own_uri(const std::string& uri) const {
  static const std::string own = "app://localhost/";
  if (uri.rfind(own, 0) == 0 || uri == "app://localhost") {
    return true;
  }
  if (m_ctx.dev_url.empty()) {
    return false;
  }
  // The development server's origin: scheme://host:port of dev_url.
  const size_t scheme_end = m_ctx.dev_url.find("://");
  if (scheme_end == std::string::npos) {
    return false;
  }
  const size_t path = m_ctx.dev_url.find('/', scheme_end + 3);
  const std::string origin = m_ctx.dev_url.substr(0, path);
  return uri == origin || uri.rfind(origin + "/", 0) == 0;
}

// On the main thread, while it owns the default context, GLib runs `fn` before this returns; from
// another thread `fn` is queued. Callers must be ready for both.
void post_to_main(std::function<void()> fn) {
  auto* data = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, data, free_posted);
}

void ShellApp::run_on_main(std::function<void()> fn) {
  post_to_main(std::move(fn));
}

void ShellApp::spawn(std::function<void()> task) {
  m_pool.post(std::move(task));
}

void ShellApp::emit(const std::string& event, const Json& payload) {
  // Built on the calling thread, so the posted work owns its text and needs neither `event` nor
  // `payload` later. m_view is then looked at on the main thread, where it is cleared.
  std::string script = event_dispatch_script(event, payload);
  run_on_main([this, script = std::move(script)] {
    if (m_view != nullptr) {
      webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    }
  });
}

// There is one window, so this compares its label. When the loop has stopped there is no answer,
// which counts as false.
bool ShellApp::has_window(const std::string& label) {
  return call_on_main([&] { return m_window != nullptr && label == m_ctx.window.label; })
      .value_or(false);
}

bool ShellApp::show_window(const std::string& label) {
  return call_on_main([&] {
           if (m_window == nullptr || label != m_ctx.window.label) {
             return false;
           }
           gtk_widget_show(GTK_WIDGET(m_window));
           // Showing a minimised window leaves it minimised, so it is also restored.
           gtk_window_deiconify(m_window);
           return true;
         })
      .value_or(false);
}

bool ShellApp::focus_window(const std::string& label) {
  return call_on_main([&] {
           if (m_window == nullptr || label != m_ctx.window.label) {
             return false;
           }
           gtk_window_present(m_window);
           return true;
         })
      .value_or(false);
}

void ShellApp::exit(int status) {
  run_on_main([this, status] { request_quit(status); });
}

namespace {

// gtk_main_quit is valid only inside a running loop. With no loop there is nothing to end.
void end_loop() {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

} // namespace

// While a quit waits, the first request keeps its status: exit(3) followed by Ctrl+Q still ends
// with 3.
void ShellApp::request_quit(int status) {
  if (m_quit_waiting) {
    return;
  }
  m_exit_status = status;
  // Waiting makes sense only if a page exists, listens for the event, and the loop is still there
  // to bring its answer.
  if (m_view == nullptr || m_quit_listeners == 0 || m_stopping) {
    end_loop();
    return;
  }
  // An edit of the last moment is still waiting for its save timer: the page writes it first.
  m_quit_waiting = true;
  m_quit_timer = g_timeout_add(
      k_quit_wait_ms,
      [](gpointer data) -> gboolean {
        auto* app = static_cast<ShellApp*>(data);
        // Cleared first so that quit_ready does not remove the source as well; returning
        // G_SOURCE_REMOVE already ends it.
        app->m_quit_timer = 0;
        app->quit_ready();
        return G_SOURCE_REMOVE;
      },
      this);
  // Sent last, so the flag and the timer are in place whenever the page answers.
  emit(k_quit_requested_event, nullptr);
}

// Pressing Ctrl+C twice shows both paths: the first asks the page and waits, the second ends the
// loop without the page's answer, even when the page is holding the quit.
void ShellApp::quit_on_signal() {
  if (m_quit_waiting) {
    quit_ready();
    return;
  }
  request_quit(0);
}

// Reached from the page, the timer or a second signal. Whichever comes first clears the flag, so
// later calls do nothing.
void ShellApp::quit_ready() {
  if (!m_quit_waiting) {
    return;
  }
  m_quit_waiting = false;
  if (m_quit_timer != 0) {
    g_source_remove(m_quit_timer);
    m_quit_timer = 0;
  }
  end_loop();
}

// Takes effect only while the timer runs, so a repeated hold is harmless. Afterwards
// m_quit_waiting is still true with no timer: the page's answer or another signal ends that state.
void ShellApp::hold_quit() {
  if (!m_quit_waiting || m_quit_timer == 0) {
    return;
  }
  g_source_remove(m_quit_timer);
  m_quit_timer = 0;
  // The page asks the user: its window is where they see the question.
  if (m_window != nullptr) {
    gtk_widget_show(GTK_WIDGET(m_window));
    gtk_window_present(m_window);
  }
}

void ShellApp::note_listener(const std::string& event, bool listening) {
  if (event != k_quit_requested_event) {
    return;
  }
  if (listening) {
    ++m_quit_listeners;
  } else if (m_quit_listeners > 0) {
    --m_quit_listeners;
  }
}

int ShellApp::run_loop() {
  gtk_main();
  // From here on, call_on_main callers on other threads stop waiting once a 50 ms wait passes
  // without a result.
  m_stopping = true;
  return m_exit_status;
}

bool ShellApp::shut_down() {
  m_stopping = true;
  // All queues are told to stop before any is waited for, so the two seconds are shared by the
  // five and not spent on each.
  for (WorkQueue* q : {&m_bridge, &m_commands, &m_io, &m_secrets, &m_pool}) {
    q->stop();
  }
  // Give running commands a moment to finish; their GTK calls are answered by the pump.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline &&
         !(m_bridge.finished() && m_commands.finished() && m_io.finished() &&
           m_secrets.finished() && m_pool.finished())) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Shorter than the 50 ms wait in call_on_main, so a command that needs GTK is normally
    // answered before it gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool all = true;
  for (WorkQueue* q : {&m_bridge, &m_commands, &m_io, &m_secrets, &m_pool}) {
    // The result is read before release, and release runs for every queue even after one was found
    // busy.
    all = all && q->finished();
    q->release();
  }
  remove_tray_files();
  return all;
}

void ShellApp::remember_button_press(const GdkEventButton* event) {
  // The event belongs to GTK and lasts only for the signal, so a copy is kept. reset frees the
  // previous one through EventFree.
  m_last_press.reset(gdk_event_copy(reinterpret_cast<const GdkEvent*>(event)));
}

// The page asks for the drag after the press has been handled, and the window manager needs that
// press's button, root position and time. False when there is no window or nothing was pressed
// yet.
bool ShellApp::start_dragging() {
  if (m_window == nullptr || m_last_press == nullptr) {
    return false;
  }
  const auto* press = reinterpret_cast<const GdkEventButton*>(m_last_press.get());
  gtk_window_begin_move_drag(m_window, static_cast<gint>(press->button),
                             static_cast<gint>(press->x_root), static_cast<gint>(press->y_root),
                             press->time);
  return true;
}

void ShellApp::set_always_on_top(bool on) {
  m_always_on_top = on;
  if (m_window != nullptr) {
    gtk_window_set_keep_above(m_window, on);
  }
}

// Answers leave in the order they were queued. nullopt means "show the real dialog", while a
// queued JSON null is an answer in itself.
std::optional<Json> ShellApp::take_dialog_answer() {
  if (!m_options.automation || m_dialog_answers.empty()) {
    return std::nullopt;
  }
  Json answer = std::move(m_dialog_answers.front());
  m_dialog_answers.pop_front();
  return answer;
}

void ShellApp::queue_dialog_answers(const Json& answers) {
  for (const auto& a : answers) {
    m_dialog_answers.push_back(a);
  }
}

// Tray items

namespace {

void on_tray_item_activate(GtkMenuItem* item, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  const char* tray_id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tray-id"));
  const char* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "item-id"));
  // The ids are looked up again on each click, so an item whose tray is unknown does nothing.
  if (tray_id != nullptr && item_id != nullptr) {
    log_failures([&] { app->activate_tray_item(tray_id, item_id); });
  }
}

// Writes the icon as a PNG where the indicator can find it by name.
Result<std::string> write_icon(const std::string& tray_id, const Icon& icon, std::string& dir) {
  // Four bytes a pixel: a 22 by 22 icon needs exactly 1936. The factors are widened first so the
  // product cannot overflow int.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
    return make_error("tray icon has no valid RGBA pixels");
  }
  // The process id keeps two running copies of the program from overwriting each other's icon.
  std::string folder = std::string(g_get_user_runtime_dir()) + "/" + tray_id + "-" +
                       std::to_string(static_cast<long>(getpid()));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return make_error("failed to create tray icon folder: " + ec.message());
  }
  // Set before the file is written, so that after a failed save the caller still knows which
  // folder to remove.
  dir = folder;
  // The pixbuf borrows icon.rgba without copying it, which is enough because it is saved and
  // released before this function returns.
  g_autoptr(GdkPixbuf) pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  const std::string name = "tray-icon";
  g_autoptr(GError) error = nullptr;
  const std::string file = dir + "/" + name + ".png";
  if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr)) {
    return make_error("failed to write tray icon: " +
                      std::string(error != nullptr ? error->message : "unknown error"));
  }
  return name;
}

} // namespace

Result<void> ShellApp::build_tray_indicator(Tray& tray) {
  const TrayConfig& config = tray.model.config();
  auto icon = write_icon(config.id, config.icon, tray.icon_dir);
  if (!icon) {
    return make_error(icon.error());
  }
  const std::string& dir = tray.icon_dir;
  tray.indicator = app_indicator_new(config.id.c_str(), icon.value().c_str(),
                                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (tray.indicator == nullptr) {
    return make_error("failed to create tray item " + config.id);
  }
  // The icon was given by name only, and this path is where that name is looked up.
  app_indicator_set_icon_theme_path(tray.indicator, dir.c_str());
  app_indicator_set_icon_full(tray.indicator, icon.value().c_str(), config.tooltip.c_str());
  app_indicator_set_title(tray.indicator, config.tooltip.c_str());
  app_indicator_set_label(tray.indicator, config.title.c_str(), "");

  tray.menu = gtk_menu_new();
  for (const auto& item : config.menu) {
    GtkWidget* widget = item.separator ? gtk_separator_menu_item_new()
                                       : gtk_menu_item_new_with_label(item.label.c_str());
    if (!item.separator) {
      // The item owns its copies of both ids, freed with it, so they do not depend on `config`
      // staying alive.
      g_object_set_data_full(G_OBJECT(widget), "tray-id", g_strdup(config.id.c_str()), g_free);
      g_object_set_data_full(G_OBJECT(widget), "item-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_tray_item_activate), this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray.menu), widget);
  }
  gtk_widget_show_all(tray.menu);
  app_indicator_set_menu(tray.indicator, GTK_MENU(tray.menu));
  // An indicator starts out passive, so it appears only now, with its icon and menu complete.
  app_indicator_set_status(tray.indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

Result<void> ShellApp::create_tray(TrayConfig config) {
  auto done = call_on_main([&]() -> Result<void> {
    // Checked before `config` is moved into the model; after the move the id must come from the
    // model.
    if (m_trays.count(config.id) != 0) {
      return make_error("tray item " + config.id + " already exists");
    }
    auto model = TrayModel::from_config(std::move(config));
    if (!model) {
      return make_error(model.error());
    }
    auto tray = std::make_unique<Tray>(Tray{std::move(model.value())});
    auto built = build_tray_indicator(*tray);
    if (!built) {
      std::error_code ec;
      // write_icon may have made the folder before the failure, and a tray that never enters
      // m_trays is not seen by remove_tray_files.
      std::filesystem::remove_all(tray->icon_dir, ec);
      return built;
    }
    m_trays.emplace(tray->model.id(), std::move(tray));
    return {};
  });
  return done ? *done : Result<void>(make_error("the application is shutting down"));
}

bool ShellApp::has_tray(const std::string& id) {
  return call_on_main([&] { return m_trays.count(id) != 0; }).value_or(false);
}

Result<void> ShellApp::set_tray_title(const std::string& id, const std::string& title) {
  auto done = call_on_main([&]() -> Result<void> {
    auto it = m_trays.find(id);
    if (it == m_trays.end()) {
      return make_error("tray item " + id + " not found");
    }
    it->second->model.set_title(title);
    // The model is changed too, since tray_state answers from it and not from the indicator.
    app_indicator_set_label(it->second->indicator, title.c_str(), "");
    return {};
  });
  return done ? *done : Result<void>(make_error("the application is shutting down"));
}

// Two gates in turn: the command must be granted under "fs", then the path must lie within the
// scope that grant carries. Runs on the calling thread.
Result<UniqueFd> ShellApp::fs_open_scoped(const std::string& command, const std::string& path,
                                          int flags) const {
  auto granted = m_grants.check({"fs", command});
  if (!granted) {
    return make_error(granted.error());
  }
  auto opened = open_in_scope(ScopeChecker(std::move(granted.value()), m_dirs), path, flags);
  if (opened && opened.value() && (flags & O_DIRECTORY) != 0) {
    // A folder opened to be listed loses the writer's leftovers, as read_dir's folders do.
    remove_stale_temps(opened.value().get());
  }
  return opened;
}

void ShellApp::remove_tray_files() {
  for (auto& [id, tray] : m_trays) {
    if (!tray->icon_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(tray->icon_dir, ec);
      // An emptied path makes a second call skip this tray.
      tray->icon_dir.clear();
    }
  }
}

// An unknown id and a stopped loop both give nullopt.
std::optional<TrayState> ShellApp::tray_state(const std::string& id) {
  return call_on_main([&]() -> std::optional<TrayState> {
           auto it = m_trays.find(id);
           if (it == m_trays.end()) {
             return std::nullopt;
           }
           return it->second->model.state();
         })
      .value_or(std::nullopt);
}

bool ShellApp::activate_tray_item(const std::string& tray_id, const std::string& item_id) {
  auto it = m_trays.find(tray_id);
  return it != m_trays.end() && it->second->model.activate(*this, item_id);
}

} // namespace tessivo::shell::detail
