// Routing of page calls: app commands to the serial command thread, plugin commands through the
// grants to the thread they belong on.
#include "command_router.h"
#include "core/atomic_file.h"
#include "gtk/shell_app.h"
#include "plugins/credentials.h"
#include "plugins/fs.h"
#include "plugins/opener.h"

#include <fcntl.h>

namespace tessivo::shell::detail {

namespace {

std::optional<Plugin> plugin_of_group(const std::string& group) {
  if (group == "store") {
    return Plugin::Store;
  }
  if (group == "dialog") {
    return Plugin::Dialog;
  }
  if (group == "fs") {
    return Plugin::Fs;
  }
  if (group == "shell") {
    return Plugin::Opener;
  }
  if (group == "updater") {
    return Plugin::Updater;
  }
  if (group == "process") {
    return Plugin::Process;
  }
  return std::nullopt; // core groups are always there
}

} // namespace

std::string command_not_found(const std::string& name) {
  return "Command " + name + " not found";
}

void answer_or_not_found(const Invocation& call, std::optional<Result<Json>> result) {
  if (result) {
    call.answer(std::move(*result));
  } else {
    call.reject(command_not_found(call.name()));
  }
}

CommandRouter::CommandRouter(ShellApp& app, const Context& context, std::set<Plugin> plugins,
                             CommandHandler handler)
    : m_app(app), m_plugins(std::move(plugins)), m_handler(std::move(handler)),
      m_grants(context.grants), m_dirs(known_dirs(context.identity.identifier)),
      m_stores(m_dirs.app_data) {}

Result<UniqueFd> CommandRouter::fs_open_scoped(const std::string& command, const std::string& path,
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

std::optional<Json> CommandRouter::take_dialog_answer() {
  if (!m_app.options().automation || m_dialog_answers.empty()) {
    return std::nullopt;
  }
  Json answer = std::move(m_dialog_answers.front());
  m_dialog_answers.pop_front();
  return answer;
}

void CommandRouter::dispatch(const Invocation& call) {
  if (call.name().rfind("plugin:", 0) == 0) {
    auto name = parse_plugin_name(call.name());
    if (!name) {
      call.reject(command_not_found(call.name()));
      return;
    }
    dispatch_plugin(*name, call);
    return;
  }
  m_app.threads().commands.post([this, call] {
    answer_errors(call, [&] {
      if (!m_handler || !m_handler(m_app, call)) {
        call.reject(command_not_found(call.name()));
      }
    });
  });
}

void CommandRouter::dispatch_plugin(const PluginName& name, const Invocation& call) {
  std::vector<ScopeEntry> scope;
  if (name.group == "automation") {
    if (!m_app.options().automation) {
      call.reject("command plugin:automation|" + name.command + " not allowed");
      return;
    }
  } else {
    auto granted = m_grants.check(name);
    // The credential commands are the shell's own and always belong to the main window.
    if (!granted && name.group != "credentials") {
      call.reject(granted.error());
      return;
    }
    if (granted) {
      scope = std::move(granted.value());
    }
  }
  if (auto plugin = plugin_of_group(name.group); plugin && m_plugins.count(*plugin) == 0) {
    call.reject("plugin " + name.group + " is not initialized");
    return;
  }
  ScopeChecker checker(std::move(scope), m_dirs);

  // Credential calls run in order on a thread of their own.
  const std::string& group = name.group;
  if (group == "credentials") {
    m_app.threads().secrets.post([this, name, call] {
      answer_errors(call, [&] {
        answer_or_not_found(
            call, run_credentials_command(name.command, call.args(), m_app.context().identity));
      });
    });
    return;
  }
  // File, store and opener work blocks: it runs in order on the IO thread.
  if (group == "fs" || group == "store" || group == "shell") {
    m_app.threads().io.post([this, name, call, checker = std::move(checker)] {
      answer_errors(call, [&] {
        std::optional<Result<Json>> result;
        if (name.group == "fs") {
          result = run_fs_command(name.command, call.args(), checker);
        } else if (name.group == "store") {
          result = m_stores.run(name.command, call.args());
        } else {
          result = run_opener_command(name.command, call.args(), checker);
        }
        answer_or_not_found(call, std::move(result));
      });
    });
    return;
  }
  answer_errors(call, [&] { run_main_plugin(name, call); });
}

} // namespace tessivo::shell::detail
