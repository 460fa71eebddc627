// Routing of page calls: application commands to the serial command thread, plugin commands
// through the grants to the thread the command table names, and the plugins' own state.
#pragma once

#include "core/grants.h"
#include "core/scope.h"
#include "plugins/store.h"
#include "plugins/updater/updater.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

class ShellApp;

class CommandRouter {
public:
  /** `app` runs the calls: its threads, window, trays and lifecycle. */
  CommandRouter(ShellApp& app, const Context& context, std::set<Plugin> plugins,
                CommandHandler handler);

  /** Routes one call from the page (main thread). */
  void dispatch(const Invocation& call);

  const KnownDirs& dirs() const { return m_dirs; }
  /** The page's file scope for the fs command `command`. */
  Result<ScopeChecker> fs_scope(const std::string& command) const;
  /** See App::fs_open_scoped. */
  Result<UniqueFd> fs_open_scoped(const std::string& command, const std::string& path,
                                  int flags) const;
  /** Answers the next dialog with a scripted value instead of showing it (automation only). */
  std::optional<Json> take_dialog_answer();

  /** The store plugin's open stores (its commands run on the IO thread, one at a time). */
  StoreRegistry& stores() { return m_stores; }
  /** The updater plugin's checked and downloaded updates. */
  UpdaterPlugin& updater() { return m_updater; }
  /** Queues the answer of a later dialog (automation only, main thread). */
  void queue_dialog_answer(Json answer) { m_dialog_answers.push_back(std::move(answer)); }

private:
  void dispatch_plugin(const PluginName& name, const Invocation& call);

  ShellApp& m_app;
  std::set<Plugin> m_plugins;
  CommandHandler m_handler;
  GrantTable m_grants;
  KnownDirs m_dirs;
  StoreRegistry m_stores;
  UpdaterPlugin m_updater;
  std::deque<Json> m_dialog_answers;
};

/** "Command {name} not found". */
std::string command_not_found(const std::string& name);
/** Answers `call` with `result`, or rejects it as not found when there is none. */
void answer_or_not_found(const Invocation& call, std::optional<Result<Json>> result);

} // namespace tessivo::shell::detail
