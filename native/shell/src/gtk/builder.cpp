#include "core/font_families.h"
#include "core/single_instance.h"
#include "session_end.h"
#include "shell_app.h"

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
  ActivateHook activate;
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
Builder& Builder::on_activate(ActivateHook hook) {
  m_impl->activate = std::move(hook);
  return *this;
}

namespace {

// Replaces the process with a fresh copy of `program` (the file as named at start, which an
// update replaced), with the same arguments.
void restart_process(const std::string& program) {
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
  if (!program.empty()) {
    execv(program.c_str(), argv.data());
  }
  execv("/proc/self/exe", argv.data());
  std::perror("[shell] restart failed");
}

} // namespace

Result<int> Builder::run(Context context) {
  const std::string& id = context.identity.identifier;
  auto instance = detail::Instance::claim(context.identity, app_data_dir(id));
  if (instance.role() == detail::Instance::Role::Presented) {
    return 0;
  }
  if (instance.role() == detail::Instance::Role::Refused) {
    std::fprintf(
        stderr, "%s\n",
        detail::already_running_text(context.identity.product_name, instance.data_dir()).c_str());
    return 1;
  }
  // The window's class and application id are the application's identifier, which the desktop
  // entry names; the name shown for the program stays the product's.
  g_set_prgname(id.c_str());
  g_set_application_name(context.identity.product_name.c_str());
  // GDK would capitalise the class; its own option sets it before the first window exists.
  std::string gtk_program = id;
  std::string window_class = "--class=" + id;
  char* gtk_args[] = {gtk_program.data(), window_class.data(), nullptr};
  int gtk_argc = 2;
  char** gtk_argv = gtk_args;
  // Fontconfig reads its whole configuration on first use: let it do so while GTK starts.
  detail::FontFamiliesListing font_families;
  if (!gtk_init_check(&gtk_argc, &gtk_argv)) {
    return make_error("failed to initialise GTK (no display?)");
  }
  // Left alive on purpose when a worker thread is still busy at the end (see shut_down).
  auto* app = new detail::ShellApp(std::move(context), m_impl->plugins, m_impl->handler,
                                   detail::options_from_env());
  auto window = detail::open_main_window(*app, font_families);
  if (!window) {
    app->shut_down();
    return make_error(ErrorKind::setup_failed, "failed to create window: " + window.error());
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
      return make_error(ErrorKind::setup_failed,
                        "error encountered during setup hook: " + hook.error());
    }
  }
  instance.on_activate([app, hook = m_impl->activate] {
    if (hook) {
      hook(*app);
    } else {
      app->show_window(app->context().window.label);
      app->focus_window(app->context().window.label);
    }
  });
  detail::SessionEnd session_end([app] { app->lifecycle().request_unattended_quit(); },
                                 app->context().identity.identifier);
  const int status = app->lifecycle().run_loop();
  session_end.finished();
  const bool restart = app->lifecycle().restart_requested();
  const std::string program = app->program() ? app->program().value().string() : "";
  if (app->shut_down()) {
    delete app;
  }
  if (restart) {
    instance.release_bus_name();
    restart_process(program);
  }
  return status;
}

} // namespace tessivo::shell
