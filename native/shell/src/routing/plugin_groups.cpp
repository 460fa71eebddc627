// The plugin groups whose commands run on the main thread, each answering its call.
#include "command_router.h"
#include "core/args.h"
#include "core/bridge_message.h"
#include "gtk/dialogs.h"
#include "gtk/shell_app.h"
#include "gtk/window_plugin.h"
#include "plugins/core.h"

#include <map>
#include <string_view>

namespace tessivo::shell::detail {

// Looks up the group and calls its member function through a pointer; the command name within the
// group is checked by that function, which answers the call itself.
void CommandRouter::run_main_plugin(const PluginName& name, const Invocation& call) {
  using Group = void (CommandRouter::*)(const std::string&, const Invocation&);
  // One map serves all calls. Its keys are views of string literals, so they stay valid as long as
  // it does.
  static const std::map<std::string_view, Group> groups{
      {"path", &CommandRouter::run_path_plugin},
      {"app", &CommandRouter::run_app_plugin},
      {"event", &CommandRouter::run_event_plugin},
      {"process", &CommandRouter::run_process_plugin},
      {"dialog", &CommandRouter::run_dialog_plugin},
      {"window", &CommandRouter::run_window_plugin},
      {"automation", &CommandRouter::run_automation_plugin},
      {"updater", &CommandRouter::run_updater_plugin},
  };
  auto it = groups.find(name.group);
  if (it == groups.end()) {
    call.reject("command " + call.name() + " is not supported");
    return;
  }
  (this->*(it->second))(name.command, call);
}

void CommandRouter::run_path_plugin(const std::string& command, const Invocation& call) {
  answer_or_not_found(call, run_path_command(command, call.args(), m_dirs));
}

void CommandRouter::run_app_plugin(const std::string& command, const Invocation& call) {
  answer_or_not_found(call, run_app_command(command, call.args(), m_app.context().identity));
}

void CommandRouter::run_event_plugin(const std::string& command, const Invocation& call) {
  const Json& args = call.args();
  // Both commands differ in just the flag passed to the lifecycle: true for listen, false for
  // unlisten. A missing, mistyped or invalid event name is rejected before the lifecycle hears of
  // it.
  if (command == "listen" || command == "unlisten") {
    auto event = arg<std::string>(args, "event", command);
    if (!event) {
      call.reject(event.error());
    } else if (!valid_event_name(event.value())) {
      call.reject("invalid event name: " + event.value());
    } else {
      m_app.lifecycle().note_listener(event.value(), command == "listen");
      call.resolve(nullptr);
    }
    return;
  }
  // Both commands take one path and read the event name and the payload from the arguments; a
  // payload left out is sent as null.
  if (command == "emit" || command == "emit_to") {
    auto event = arg<std::string>(args, "event", command);
    if (!event) {
      call.reject(event.error());
      return;
    }
    if (!valid_event_name(event.value())) {
      call.reject("invalid event name: " + event.value());
      return;
    }
    auto payload = args.find("payload");
    m_app.emit(event.value(), payload != args.end() ? *payload : Json(nullptr));
    call.resolve(nullptr);
    // The page takes part in quitting through ordinary events: these two names are emitted like
    // others and then also passed to the lifecycle. The call is resolved first, so the page has
    // its answer before the lifecycle acts.
    if (event.value() == k_quit_hold_event) {
      m_app.lifecycle().hold_quit();
    }
    if (event.value() == k_quit_ready_event) {
      m_app.lifecycle().quit_ready();
    }
    return;
  }
  call.reject(command_not_found(call.name()));
}

void CommandRouter::run_process_plugin(const std::string& command, const Invocation& call) {
  if (command == "exit") {
    // A missing code means 0, while one of the wrong type is rejected and the program keeps
    // running.
    auto code = arg_or<int>(call.args(), "code", command, 0);
    if (!code) {
      call.reject(code.error());
      return;
    }
    // Answered before the exit starts, as there may be no page left to take the answer afterwards.
    call.resolve(nullptr);
    m_app.exit(code.value());
    return;
  }
  if (command == "restart") {
    call.resolve(nullptr);
    // The request must come before the exit, so that it is already noted when the program begins
    // to close; otherwise this would be a plain exit with code 0.
    m_app.lifecycle().request_restart();
    m_app.exit(0);
    return;
  }
  call.reject(command_not_found(call.name()));
}

void CommandRouter::run_dialog_plugin(const std::string& command, const Invocation& call) {
  if (!run_dialog_command(m_app, command, call)) {
    call.reject(command_not_found(call.name()));
  }
}

void CommandRouter::run_window_plugin(const std::string& command, const Invocation& call) {
  run_window_command(m_app, command, call);
}

void CommandRouter::run_automation_plugin(const std::string& command, const Invocation& call) {
  const Json& args = call.args();
  // New answers go behind those still queued, and take_dialog_answer removes them from the front:
  // queueing A, B and later C serves three dialogs in that order. Anything but an array is
  // rejected and leaves the queue untouched.
  if (command == "queue_dialog_answers") {
    auto answers = args.find("answers");
    if (answers == args.end() || !answers->is_array()) {
      call.reject(invalid_args("answers", command, "expected an array"));
      return;
    }
    for (const auto& answer : *answers) {
      m_dialog_answers.push_back(answer);
    }
    call.resolve(nullptr);
    return;
  }
  if (command == "close_window") {
    // As the window manager's close button would.
    call.resolve(m_app.main_window().window() != nullptr);
    // The answer is worked out before this call, so it tells whether there was a window to close.
    m_app.main_window().close();
    return;
  }
  // The commands from here on work on one tray, so the id is read once for them and a call without
  // it is rejected first.
  auto id = arg<std::string>(args, "id", command);
  if (!id) {
    call.reject(id.error());
    return;
  }
  if (command == "tray_state") {
    const auto state = m_app.trays().state(id.value());
    // A tray id without a state is answered with null, not rejected, so a script can ask whether
    // the tray exists.
    if (!state) {
      call.resolve(nullptr);
      return;
    }
    const TrayState& s = *state;
    Json menu = Json::array();
    // A separator carries no id or label, so a menu of one item and a line becomes [{"id": "show",
    // "label": "Show"}, {"separator": true}].
    for (const auto& item : s.menu) {
      menu.push_back(item.separator ? Json{{"separator", true}}
                                    : Json{{"id", item.id}, {"label", item.label}});
    }
    call.resolve({{"title", s.title}, {"tooltip", s.tooltip}, {"menu", menu}});
    return;
  }
  if (command == "activate_tray_item") {
    auto item = arg<std::string>(args, "item", command);
    if (!item) {
      call.reject(item.error());
      return;
    }
    // What the activation returns is the answer itself, so an item that could not be activated
    // need not show as a rejected call.
    call.resolve(m_app.trays().activate(id.value(), item.value()));
    return;
  }
  call.reject(command_not_found(call.name()));
}

// Gathers the settings here, then leaves the blocking work to the pool and returns at once; the
// call is answered from there.
void CommandRouter::run_updater_plugin(const std::string& command, const Invocation& call) {
  // Network and file work: off the main thread, on the pool.
  UpdaterEnv env;
  const Context& context = m_app.context();
  env.config = context.updater;
  env.current_version = context.identity.version;
  env.user_agent = context.identity.product_name + "-updater";
  // The path is read now and copied into the function, so the pool thread does not ask the
  // application for it.
  env.program = [program = m_app.program()] { return program; };
  env.emit = [this](const std::string& event, const Json& payload) { m_app.emit(event, payload); };
  // The task outlives this method, so it owns the command, the call and `env`. It still uses the
  // router through `this`, which must therefore live until the task ends.
  m_app.spawn([this, command, call, env = std::move(env)] {
    answer_errors(call,
                  [&] { answer_or_not_found(call, m_updater.run(command, call.args(), env)); });
  });
}

} // namespace tessivo::shell::detail
