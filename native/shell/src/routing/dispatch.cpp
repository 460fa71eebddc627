// Routing of page calls: app commands to the serial command thread, plugin commands through the
// grants to the thread the command table names.
#include "command_router.h"
#include "command_table.h"
#include "core/atomic_file.h"
#include "gtk/shell_app.h"

#include <fcntl.h>

namespace tessivo::shell::detail {

std::string command_not_found(const std::string& name) {
  return "Command " + name + " not found";
}

// No result means the command name was not known. A result that holds an error is a normal outcome
// and goes through call.answer like a value.
void answer_or_not_found(const Invocation& call, std::optional<Result<Json>> result) {
  if (result) {
    call.answer(std::move(*result));
  } else {
    call.reject(command_not_found(call.name()));
  }
}

// m_stores is built from m_dirs, and members are initialised in the order the class declares them,
// so m_dirs must stay declared before m_stores.
CommandRouter::CommandRouter(ShellApp& app, const Context& context, std::set<Plugin> plugins,
                             CommandHandler handler)
    : m_app(app), m_plugins(std::move(plugins)), m_handler(std::move(handler)),
      m_grants(context.grants), m_dirs(known_dirs(context.identity.identifier)),
      m_stores(m_dirs.app_data) {}

// Checks the same grant as a page call to "plugin:fs|command" does, so native code that acts for
// the page gets the page's limits, and the grant's error when there is none.
Result<ScopeChecker> CommandRouter::fs_scope(const std::string& command) const {
  auto granted = m_grants.check({"fs", command});
  if (!granted) {
    return make_error(granted.error());
  }
  return ScopeChecker(std::move(granted.value()), m_dirs);
}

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
  // Without automation the queue is ignored and the real dialog is shown. Answers are used up
  // oldest first, one per dialog.
  if (!m_app.options().automation || m_dialog_answers.empty()) {
    return std::nullopt;
  }
  Json answer = std::move(m_dialog_answers.front());
  m_dialog_answers.pop_front();
  return answer;
}

void CommandRouter::dispatch(const Invocation& call) {
  // rfind with start 0 can match at the very beginning alone, so this is a prefix test: an
  // application command that has "plugin:" further inside its name is not caught.
  if (call.name().rfind("plugin:", 0) == 0) {
    auto name = parse_plugin_name(call.name());
    if (!name) {
      call.reject(command_not_found(call.name()));
      return;
    }
    dispatch_plugin(*name, call);
    return;
  }
  // The call is copied, since the task runs after this method has returned. An empty handler and
  // one that returns false both end as not found.
  m_app.threads().commands.post([this, call] {
    answer_errors(call, [&] {
      if (!m_handler || !m_handler(m_app, call)) {
        call.reject(command_not_found(call.name()));
      }
    });
  });
}

// The order of the refusals matters: grants are checked before the group and command are looked
// up, so a page without the grant gets the grant's error even for a name that does not exist. An
// unknown group is therefore treated as Access::granted.
void CommandRouter::dispatch_plugin(const PluginName& name, const Invocation& call) {
  const GroupEntry* group = find_group(name.group);
  const Access access = group != nullptr ? group->access : Access::granted;
  std::vector<ScopeEntry> scope;
  if (access == Access::automation) {
    if (!m_app.options().automation) {
      call.reject("command plugin:automation|" + name.command + " not allowed");
      return;
    }
  } else {
    auto granted = m_grants.check(name);
    if (!granted && access != Access::own) {
      call.reject(granted.error());
      return;
    }
    // For Access::own a missing grant is no error: the call goes on with an empty list of scopes.
    if (granted) {
      scope = std::move(granted.value());
    }
  }
  if (group == nullptr) {
    call.reject("command " + call.name() + " is not supported");
    return;
  }
  if (group->plugin && m_plugins.count(*group->plugin) == 0) {
    call.reject("plugin " + name.group + " is not initialized");
    return;
  }
  const CommandEntry* entry = find_command(name.group, name.command);
  if (entry == nullptr) {
    call.reject(group->unknown_is_unsupported ? "command " + call.name() + " is not supported"
                                              : command_not_found(call.name()));
    return;
  }
  // The task may run later on another thread, so it owns copies of the command name, the call and
  // the scope; `entry` points into a static table. The Routed given to the handler refers to these
  // copies, so a handler that answers from a later callback must copy what it still needs.
  auto run = [this, entry, command = name.command, call,
              checker = ScopeChecker(std::move(scope), m_dirs)] {
    answer_errors(call, [&] { entry->handler({*this, m_app, command, checker}, call); });
  };
  switch (entry->thread) {
  case Thread::main:
    // Runs at once inside dispatch, so a slow handler here would hold up the main loop.
    run();
    return;
  case Thread::io:
    m_app.threads().io.post(std::move(run));
    return;
  case Thread::secrets:
    m_app.threads().secrets.post(std::move(run));
    return;
  case Thread::pool:
    m_app.spawn(std::move(run));
    return;
  }
}

} // namespace tessivo::shell::detail
