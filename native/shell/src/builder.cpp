#include "detail/font_families.h"
#include "detail/shell_app.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tessivo/shell.h>
#include <unistd.h>

namespace tessivo::shell {

struct Builder::Impl {
  std::set<Plugin> plugins;
  CommandHandler handler;
  SetupHook setup;
};

Builder::Builder() : m_impl(std::make_unique<Impl>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(Plugin plugin) {
  m_impl->plugins.insert(plugin);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  m_impl->handler = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  m_impl->setup = std::move(hook);
  return *this;
}

namespace {

// The program file to start again. After an update renamed a new file over it, /proc/self/exe
// still leads to the old, deleted image, so take the path it names instead.
std::string program_file() {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  constexpr std::string_view deleted = " (deleted)";
  if (!ec && path.ends_with(deleted)) {
    path.erase(path.size() - deleted.size());
  }
  return ec ? std::string("/proc/self/exe") : path;
}

// Replaces the process with a fresh copy of the program, with the same arguments.
void restart_process() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < cmdline.size(); ++i) {
    if (cmdline[i] == '\0') {
      args.push_back(cmdline.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  execv(program_file().c_str(), argv.data());
  execv("/proc/self/exe", argv.data());
  std::perror("[shell] restart failed");
}

} // namespace

Result<int> Builder::run(Context context) {
  // Fontconfig reads its whole configuration on first use: let it do so while GTK starts.
  detail::FontFamiliesListing font_families;
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("failed to initialise GTK (no display?)");
  }
  // Left alive on purpose when a worker thread is still busy at the end (see shut_down).
  auto* app = new detail::ShellApp(std::move(context), m_impl->plugins, m_impl->handler,
                                   detail::options_from_env());
  auto window = app->create_window(font_families);
  if (!window) {
    app->shut_down();
    return make_error("failed to create window: " + window.error());
  }
  if (m_impl->setup) {
    Result<void> hook = make_error("setup hook threw");
    try {
      hook = m_impl->setup(*app);
    } catch (const std::exception& e) {
      hook = make_error(e.what());
    }
    if (!hook) {
      app->shut_down();
      return make_error("error encountered during setup hook: " + hook.error());
    }
  }
  const int status = app->run_loop();
  const bool restart = app->restart_requested();
  if (app->shut_down()) {
    delete app;
  }
  if (restart) {
    restart_process();
  }
  return status;
}

} // namespace tessivo::shell
