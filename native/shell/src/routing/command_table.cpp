/*
 * Maps the name of a plugin command to the thread it runs on and the function that answers it, and
 * the name of a group to its access rule. The handlers here are thin: they pick what a plugin's
 * run function needs from the routed call and hand its result to the invocation. Both tables are
 * built on first use and not changed afterwards, so the pointers the two lookups give stay valid
 * on other threads. A new command needs a row in the command table, and its group one in the group
 * table.
 */
#include "command_table.h"

#include "command_router.h"
#include "gtk/dialogs.h"
#include "gtk/shell_app.h"
#include "gtk/window_plugin.h"
#include "plugins/core.h"
#include "plugins/credentials.h"
#include "plugins/fs.h"
#include "plugins/opener.h"
#include "plugins/pending_writes.h"
#include "plugins/store.h"
#include "shell_commands.h"

#include <functional>
#include <map>
#include <vector>

namespace tessivo::shell::detail {

namespace {

// Handlers for the plugins whose module answers any of its commands by name.

// The file as the page's guarded write left it: a hand-over made before may still be written
// over it at the end.
void note_guarded_answer(const std::string& command, const Json& args,
                         const std::optional<Result<Json>>& result, PendingWrites& pending) {
  // Other commands, unknown ones and failed writes tell nothing about the file's new state, so
  // they leave the pending writes as they are.
  if (command != "write_text_file_unless_changed" || !result || !result->ok()) {
    return;
  }
  const Json& reply = result->value();
  // A reply without a status reads as "", which matches neither case below. "same" is noted too,
  // with the last argument false because that write changed nothing.
  const std::string status = reply.value("status", "");
  if ((status == "written" || status == "same") && reply["stamp"].is_string() &&
      args["path"].is_string()) {
    pending.note_answer(args["path"].get<std::string>(), reply["stamp"].get<std::string>(),
                        status == "written");
  }
}

// The result is noted before it is moved into the answer, so the pending writes already know of it
// when the page hears that the write is done.
void fs_command(const Routed& r, const Invocation& call) {
  auto result = run_fs_command(r.command, call.args(), r.scope);
  note_guarded_answer(r.command, call.args(), result, r.app.pending_writes());
  answer_or_not_found(call, std::move(result));
}

// Shares the IO thread with fs_command, so an offer or settle takes its turn among the file writes
// in the order the calls were posted.
void pending_writes_command(const Routed& r, const Invocation& call) {
  answer_or_not_found(call,
                      run_pending_writes_command(r.command, call.args(), r.app.pending_writes()));
}

void store_command(const Routed& r, const Invocation& call) {
  answer_or_not_found(call, r.router.stores().run(r.command, call.args()));
}

void opener_command(const Routed& r, const Invocation& call) {
  answer_or_not_found(call, run_opener_command(r.command, call.args(), r.scope));
}

void credentials_command(const Routed& r, const Invocation& call) {
  answer_or_not_found(call,
                      run_credentials_command(r.command, call.args(), r.app.context().identity));
}

void path_command(const Routed& r, const Invocation& call) {
  answer_or_not_found(call, run_path_command(r.command, call.args(), r.router.dirs()));
}

void app_command(const Routed& r, const Invocation& call) {
  answer_or_not_found(call, run_app_command(r.command, call.args(), r.app.context().identity));
}

void dialog_command(const Routed& r, const Invocation& call) {
  // False is taken as an unknown command name. Otherwise the answer is left to the dialog code,
  // which may give it after this handler has returned.
  if (!run_dialog_command(r.app, r.command, call)) {
    call.reject(command_not_found(call.name()));
  }
}

void window_command(const Routed& r, const Invocation& call) {
  // Needs no not-found answer of its own: the table lists the names from window_command_names, and
  // the router refuses others before a handler runs.
  run_window_command(r.app, r.command, call);
}

// Runs on a pool thread and stays there until the update step ends, so `env` can live on this
// stack. The target is not set here and keeps its default, the platform the program runs on.
void updater_command(const Routed& r, const Invocation& call) {
  UpdaterEnv env;
  const Context& context = r.app.context();
  env.config = context.updater;
  env.current_version = context.identity.version;
  env.user_agent = context.identity.product_name + "-updater";
  // The path is copied into the function, which stands in for the updater's own lookup of the
  // running program.
  env.program = [program = r.app.program()] { return program; };
  env.emit = [&app = r.app](const std::string& event, const Json& payload) {
    app.emit(event, payload);
  };
  answer_or_not_found(call, r.router.updater().run(r.command, call.args(), env));
}

// The fields of a row are the access rule, the plugin that must be initialised (nullopt for none)
// and, for "window" alone, the flag that words an unknown command as unsupported. The keys are
// views of string literals, so they outlive the map.
const std::map<std::string_view, GroupEntry>& groups() {
  static const std::map<std::string_view, GroupEntry> table{
      {"fs", {Access::granted, Plugin::Fs}},
      {"store", {Access::granted, Plugin::Store}},
      {"shell", {Access::granted, Plugin::Opener}},
      {"dialog", {Access::granted, Plugin::Dialog}},
      {"updater", {Access::granted, Plugin::Updater}},
      {"process", {Access::granted, Plugin::Process}},
      {"path", {Access::granted, std::nullopt}},
      {"app", {Access::granted, std::nullopt}},
      {"event", {Access::granted, std::nullopt}},
      {"window", {Access::granted, std::nullopt, true}},
      // The credential commands are the shell's own and always belong to the main window.
      {"credentials", {Access::own, std::nullopt}},
      // So are the hand-overs of board writes, which run in order with the writes themselves.
      {"pending_writes", {Access::own, std::nullopt}},
      {"automation", {Access::automation, std::nullopt}},
  };
  return table;
}

using Table = std::map<std::string, CommandEntry, std::less<>>;

// Builds keys such as "shell|open". emplace keeps the row already there, so a name added twice to
// a group stays with its first thread and handler.
void add(Table& table, std::string_view group, const std::vector<std::string_view>& commands,
         CommandEntry entry) {
  for (std::string_view command : commands) {
    table.emplace(std::string(group) + "|" + std::string(command), entry);
  }
}

// The thread is part of a command's contract: a handler on Thread::main may touch the window and
// must not block, while those on Thread::io are run one after another. A group used here but
// absent from groups() could not be reached, since the router looks up the group first.
Table build_commands() {
  Table table;
  add(table, "fs", fs_command_names(), {Thread::io, fs_command});
  add(table, "store", StoreRegistry::command_names(), {Thread::io, store_command});
  add(table, "shell", {"open"}, {Thread::io, opener_command});
  add(table, "pending_writes", {"offer", "settle"}, {Thread::io, pending_writes_command});
  add(table, "credentials", {"get", "set", "delete"}, {Thread::secrets, credentials_command});
  add(table, "updater", {"check", "download", "install", "download_and_install"},
      {Thread::pool, updater_command});
  add(table, "path", path_command_names(), {Thread::main, path_command});
  add(table, "app", app_command_names(), {Thread::main, app_command});
  add(table, "dialog", {"open", "save", "message"}, {Thread::main, dialog_command});
  add(table, "window", window_command_names(), {Thread::main, window_command});
  add(table, "event", {"listen", "unlisten"}, {Thread::main, listen_command});
  add(table, "event", {"emit", "emit_to"}, {Thread::main, emit_command});
  add(table, "process", {"exit"}, {Thread::main, exit_command});
  add(table, "process", {"restart"}, {Thread::main, restart_command});
  add(table, "automation", {"queue_dialog_answers"}, {Thread::main, queue_dialog_answers_command});
  add(table, "automation", {"close_window"}, {Thread::main, close_window_command});
  add(table, "automation", {"tray_state"}, {Thread::main, tray_state_command});
  add(table, "automation", {"activate_tray_item"}, {Thread::main, activate_tray_item_command});
  return table;
}

} // namespace

const GroupEntry* find_group(std::string_view group) {
  auto it = groups().find(group);
  return it == groups().end() ? nullptr : &it->second;
}

// Joins the key the same way as `add` does; the two must change together. The table is a function
// static, so the first call builds it, and the language makes that step thread-safe.
const CommandEntry* find_command(std::string_view group, std::string_view command) {
  static const Table table = build_commands();
  std::string key(group);
  key += '|';
  key += command;
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

} // namespace tessivo::shell::detail
