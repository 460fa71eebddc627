// The plugin commands the shell answers itself: for each "group|command", the thread it runs on
// and the handler that answers it; for each group, who may call it and which plugin it needs.
#pragma once

#include "core/scope.h"

#include <optional>
#include <string>
#include <string_view>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

class CommandRouter;
class ShellApp;

/** Where a command runs. Blocking work never runs on the main loop: file, store and opener work
 *  in order on the IO thread, Secret Service calls on a thread of their own, network work on the
 *  pool. */
enum class Thread { main, io, secrets, pool };

/** What a handler works with; `scope` is the union of the grants' scopes for the command. */
struct Routed {
  CommandRouter& router;
  ShellApp& app;
  const std::string& command;
  const ScopeChecker& scope;
};

/** Answers the call (or leaves it to a later callback that will). */
using Handler = void (*)(const Routed&, const Invocation&);

struct CommandEntry {
  Thread thread;
  Handler handler;
};

/** Who may call a group's commands. */
enum class Access {
  /** Only what the capability table grants. */
  granted,
  /** The shell's own commands of the main window, with the grants' scopes when some are given. */
  own,
  /** Only with automation on (tests). */
  automation,
};

struct GroupEntry {
  Access access;
  /** The plugin that must have been initialised; none for the core groups. */
  std::optional<Plugin> plugin;
  /** Rejects an unknown command as "command {name} is not supported" rather than not found. */
  bool unknown_is_unsupported = false;
};

/** The group's entry, or null for a group the shell does not have. */
const GroupEntry* find_group(std::string_view group);
/** The command's entry, or null when its group has no such command. */
const CommandEntry* find_command(std::string_view group, std::string_view command);

} // namespace tessivo::shell::detail
