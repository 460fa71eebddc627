/*
 * Carries out the page's calls about events, the process and test automation. A handler reads its
 * arguments first and rejects the call when one is unusable, returning before it has changed
 * anything; otherwise it acts through the app or router held in Routed and resolves the call.
 * Where the action may end the program or close the window, the call is resolved first, so the
 * answer does not depend on what follows.
 */
#include "shell_commands.h"

#include "command_router.h"
#include "core/args.h"
#include "core/bridge_message.h"
#include "gtk/shell_app.h"

namespace tessivo::shell::detail {

namespace {

/** The call's "event", when it is one the page may name. */
std::optional<std::string> event_arg(const Routed& routed, const Invocation& call) {
  auto event = arg<std::string>(call.args(), "event", routed.command);
  if (!event) {
    call.reject(event.error());
    return std::nullopt;
  }
  if (!valid_event_name(event.value())) {
    call.reject("invalid event name: " + event.value());
    return std::nullopt;
  }
  return event.value();
}

/** The call's tray "id"; the call is rejected when it has none. */
std::optional<std::string> tray_arg(const Routed& routed, const Invocation& call) {
  auto id = arg<std::string>(call.args(), "id", routed.command);
  if (!id) {
    call.reject(id.error());
    return std::nullopt;
  }
  return id.value();
}

} // namespace

void listen_command(const Routed& routed, const Invocation& call) {
  if (auto event = event_arg(routed, call)) {
    // One handler serves both commands: the exact name "listen" notes a listener, and another
    // name, such as "unlisten", notes that it stopped.
    routed.app.lifecycle().note_listener(*event, routed.command == "listen");
    call.resolve(nullptr);
  }
}

void emit_command(const Routed& routed, const Invocation& call) {
  auto event = event_arg(routed, call);
  if (!event) {
    return;
  }
  const Json& args = call.args();
  auto payload = args.find("payload");
  // A missing payload is emitted as null rather than rejected.
  routed.app.emit(*event, payload != args.end() ? *payload : Json(nullptr));
  call.resolve(nullptr);
  if (*event == k_quit_hold_event) {
    routed.app.lifecycle().hold_quit();
  }
  if (*event == k_quit_ready_event) {
    routed.app.lifecycle().quit_ready();
  }
}

void exit_command(const Routed& routed, const Invocation& call) {
  auto code = arg_or<int>(call.args(), "code", routed.command, 0);
  if (!code) {
    call.reject(code.error());
    return;
  }
  call.resolve(nullptr);
  routed.app.exit(code.value());
}

void restart_command(const Routed& routed, const Invocation& call) {
  call.resolve(nullptr);
  // exit(0) says nothing about starting again, so the restart has to be requested before it.
  routed.app.lifecycle().request_restart();
  routed.app.exit(0);
}

void queue_dialog_answers_command(const Routed& routed, const Invocation& call) {
  auto answers = call.args().find("answers");
  // Checked before the loop, so a malformed call queues nothing; an empty array is valid and also
  // queues nothing.
  if (answers == call.args().end() || !answers->is_array()) {
    call.reject(invalid_args("answers", routed.command, "expected an array"));
    return;
  }
  for (const auto& answer : *answers) {
    routed.router.queue_dialog_answer(answer);
  }
  call.resolve(nullptr);
}

void close_window_command(const Routed& routed, const Invocation& call) {
  // Read before close(), so the page learns whether there was a window to close.
  call.resolve(routed.app.main_window().window() != nullptr);
  routed.app.main_window().close();
}

void tray_state_command(const Routed& routed, const Invocation& call) {
  auto id = tray_arg(routed, call);
  if (!id) {
    return;
  }
  const auto state = routed.app.trays().state(*id);
  // A tray that is not found is answered with null, not with a rejection.
  if (!state) {
    call.resolve(nullptr);
    return;
  }
  Json menu = Json::array();
  for (const auto& item : state->menu) {
    menu.push_back(item.separator ? Json{{"separator", true}}
                                  : Json{{"id", item.id}, {"label", item.label}});
  }
  call.resolve({{"title", state->title}, {"tooltip", state->tooltip}, {"menu", menu}});
}

void activate_tray_item_command(const Routed& routed, const Invocation& call) {
  auto id = tray_arg(routed, call);
  if (!id) {
    return;
  }
  auto item = arg<std::string>(call.args(), "item", routed.command);
  if (!item) {
    call.reject(item.error());
    return;
  }
  call.resolve(routed.app.trays().activate(*id, item.value()));
}

} // namespace tessivo::shell::detail
