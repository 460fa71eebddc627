// Routing of page calls: app commands to the serial command thread, plugin commands through the
// grants to the thread they belong on.
#include "../args.h"
#include "../bridge_message.h"
#include "../plugins/core.h"
#include "../plugins/credentials.h"
#include "../plugins/fs.h"
#include "../plugins/opener.h"
#include "../plugins/window.h"
#include "dialogs.h"
#include "shell_app.h"

#include <map>
#include <string_view>

namespace tessivo::shell::detail {

namespace {

// Names the plugin that must be set up before a group's commands may run. The page's group "shell"
// belongs to Plugin::Opener.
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

std::string not_found(const std::string& name) {
  return "Command " + name + " not found";
}

// An empty optional means the command name was unknown to its group. A Result holding an error is
// still an answer and is passed on as one.
void answer_or_not_found(const Invocation& call, std::optional<Result<Json>> result) {
  if (result) {
    call.answer(std::move(*result));
  } else {
    call.reject(not_found(call.name()));
  }
}

} // namespace

// Decoding happens in a task on m_bridge and only the finished call goes to the main thread.
// Putting a split message together in m_parts relies on these tasks running one at a time, in
// arrival order.
void ShellApp::receive_bridge_message(std::shared_ptr<GBytes> text, Invocation::Responder respond,
                                      std::function<void(std::string)> refuse) {
  m_bridge.post([this, text = std::move(text), respond = std::move(respond),
                 refuse = std::move(refuse)]() mutable {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
    std::string_view view(data, size);
    std::string whole;
    // Text that is not a part skips this block and is decoded directly as a whole message.
    if (auto part = decode_bridge_part(view, m_token)) {
      if (!part->ok()) {
        m_parts.reset();
        refuse(part->error());
        return;
      }
      const BridgePart& p = part->value();
      // A first part always begins afresh, dropping whatever an unfinished message had gathered.
      if (p.index == 0) {
        m_parts = PendingParts{p.message, p.count, 0, {}};
      }
      // Parts must arrive without gaps: with a count of 3, `next` goes 0, 1, 2, so part 2 straight
      // after part 0 finds `next` at 1 and the whole message is discarded. The size is tested
      // before appending, so the gathered text never passes max_bridge_message_size.
      if (!m_parts || m_parts->message != p.message || m_parts->count != p.count ||
          m_parts->next != p.index ||
          m_parts->text.size() + p.text.size() > max_bridge_message_size) {
        m_parts.reset();
        refuse("malformed bridge message");
        return;
      }
      m_parts->text.append(p.text);
      // With a count of 3, parts 0 and 1 raise `next` to 1 and 2 and are answered with null at
      // once. Part 2 raises it to 3 and falls through, so its responder carries the answer of the
      // whole call.
      if (++m_parts->next < m_parts->count) {
        respond(Result<Json>(nullptr));
        return;
      }
      whole = std::move(m_parts->text);
      m_parts.reset();
      // `view` now points into `whole`, which is declared outside this block so that it lives
      // until decoding is done.
      view = whole;
    }
    auto decoded = decode_bridge_message(view, m_token);
    text.reset();
    if (!decoded) {
      refuse(decoded.error());
      return;
    }
    BridgeCall& call = decoded.value();
    Json args = call.bytes_payload
                    ? Json::binary(std::vector<std::uint8_t>(call.bytes.begin(), call.bytes.end()))
                    : std::move(call.args);
    Invocation invocation(std::move(call.name), std::move(args), m_ctx.window.label,
                          std::move(respond), call.bytes_payload);
    // The flag is tested before anything of `this` is touched, because the shell may be gone by
    // the time the main loop reaches this task.
    post_to_main([this, alive = m_alive, invocation] {
      if (*alive) {
        dispatch(invocation);
      }
    });
  });
}

void ShellApp::dispatch(const Invocation& call) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // name with "plugin:" further in is an application command.
  if (call.name().rfind("plugin:", 0) == 0) {
    auto name = parse_plugin_name(call.name());
    if (!name) {
      call.reject(not_found(call.name()));
      return;
    }
    dispatch_plugin(*name, call);
    return;
  }
  m_commands.post([this, call] {
    answer_errors(call, [&] {
      // A missing handler and one that returns false end alike. By returning true the handler
      // takes over answering the call.
      if (!m_handler || !m_handler(*this, call)) {
        call.reject(not_found(call.name()));
      }
    });
  });
}

// Checks come in a fixed order: the automation option or the grants, then whether the plugin is
// set up, and only then the choice of thread. A refused call therefore never reaches a worker
// queue.
void ShellApp::dispatch_plugin(const PluginName& name, const Invocation& call) {
  std::vector<ScopeEntry> scope;
  if (name.group == "automation") {
    if (!m_options.automation) {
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
    // Credential commands without a grant go on with an empty scope, as automation commands do.
    if (granted) {
      scope = std::move(granted.value());
    }
  }
  // Groups that plugin_of_group does not know, such as "window" or "path", pass here without a
  // lookup.
  if (auto plugin = plugin_of_group(name.group); plugin && m_plugins.count(*plugin) == 0) {
    call.reject("plugin " + name.group + " is not initialized");
    return;
  }
  ScopeChecker checker(std::move(scope), m_dirs);

  // Credential calls run in order on a thread of their own.
  const std::string& group = name.group;
  if (group == "credentials") {
    // `name` and `call` are captured by value, since the references end with this function while
    // the task may still be waiting.
    m_secrets.post([name, call] {
      answer_errors(call, [&] {
        answer_or_not_found(call, run_credentials_command(name.command, call.args()));
      });
    });
    return;
  }
  // File, store and opener work blocks: it runs in order on the IO thread.
  if (group == "fs" || group == "store" || group == "shell") {
    // The checker is moved into the task, so the scope found for this call travels with it to the
    // other thread.
    m_io.post([this, name, call, checker = std::move(checker)] {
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

// The groups whose commands run on the main thread, each answering its call.
void ShellApp::run_main_plugin(const PluginName& name, const Invocation& call) {
  using Group = void (ShellApp::*)(const std::string&, const Invocation&);
  // Built once, on first use; the keys are views of string literals and stay valid. A new
  // main-thread group needs an entry here, or its calls are rejected as not supported.
  static const std::map<std::string_view, Group> groups{
      {"path", &ShellApp::run_path_plugin},
      {"app", &ShellApp::run_app_plugin},
      {"event", &ShellApp::run_event_plugin},
      {"process", &ShellApp::run_process_plugin},
      {"dialog", &ShellApp::run_dialog_plugin},
      {"window", &ShellApp::run_window_plugin},
      {"automation", &ShellApp::run_automation_plugin},
      {"updater", &ShellApp::run_updater_plugin},
  };
  auto it = groups.find(name.group);
  if (it == groups.end()) {
    call.reject("command " + call.name() + " is not supported");
    return;
  }
  (this->*(it->second))(name.command, call);
}

void ShellApp::run_path_plugin(const std::string& command, const Invocation& call) {
  answer_or_not_found(call, run_path_command(command, call.args(), m_dirs));
}

void ShellApp::run_app_plugin(const std::string& command, const Invocation& call) {
  answer_or_not_found(call, run_app_command(command, call.args(), m_ctx.identity));
}

void ShellApp::run_event_plugin(const std::string& command, const Invocation& call) {
  const Json& args = call.args();
  // Both commands share the name check and differ only in the flag given to note_listener, true
  // for "listen".
  if (command == "listen" || command == "unlisten") {
    auto event = arg<std::string>(args, "event", command);
    if (!event) {
      call.reject(event.error());
    } else if (!valid_event_name(event.value())) {
      call.reject("invalid event name: " + event.value());
    } else {
      note_listener(event.value(), command == "listen");
      call.resolve(nullptr);
    }
    return;
  }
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
    // A call without a payload is emitted with JSON null.
    emit(event.value(), payload != args.end() ? *payload : Json(nullptr));
    // The page gets its answer before the quit functions below run. The two special events are
    // emitted like any other and act on quitting in addition.
    call.resolve(nullptr);
    if (event.value() == k_quit_hold_event) {
      hold_quit();
    }
    if (event.value() == k_quit_ready_event) {
      quit_ready();
    }
    return;
  }
  call.reject(not_found(call.name()));
}

void ShellApp::run_process_plugin(const std::string& command, const Invocation& call) {
  if (command == "exit") {
    // 0 is the fallback exit code; an argument that cannot be read rejects the call and the
    // program keeps running.
    auto code = arg_or<int>(call.args(), "code", command, 0);
    if (!code) {
      call.reject(code.error());
      return;
    }
    // Answered before exit, since an answer sent later might not reach the page.
    call.resolve(nullptr);
    exit(code.value());
    return;
  }
  if (command == "restart") {
    call.resolve(nullptr);
    // The restart is requested before exit, so that it is already known when the shutdown begins.
    request_restart();
    exit(0);
    return;
  }
  call.reject(not_found(call.name()));
}

void ShellApp::run_dialog_plugin(const std::string& command, const Invocation& call) {
  // False means the command is unknown and the call is still unanswered, so it is rejected here.
  if (!run_dialog_command(*this, command, call)) {
    call.reject(not_found(call.name()));
  }
}

void ShellApp::run_window_plugin(const std::string& command, const Invocation& call) {
  // No result is looked at, so every answer, also for an unknown command, is left to
  // run_window_command.
  run_window_command(*this, command, call);
}

void ShellApp::run_automation_plugin(const std::string& command, const Invocation& call) {
  const Json& args = call.args();
  if (command == "queue_dialog_answers") {
    auto answers = args.find("answers");
    if (answers == args.end() || !answers->is_array()) {
      call.reject(invalid_args("answers", command, "expected an array"));
      return;
    }
    queue_dialog_answers(*answers);
    call.resolve(nullptr);
    return;
  }
  if (command == "close_window") {
    // As the window manager's close button would.
    call.resolve(m_window != nullptr);
    // The answer above went out first because closing the window may take away the page that waits
    // for it.
    if (m_window != nullptr) {
      gtk_window_close(m_window);
    }
    return;
  }
  // Every command below needs an id, so an unknown command without one is rejected for the id and
  // not as not found.
  auto id = arg<std::string>(args, "id", command);
  if (!id) {
    call.reject(id.error());
    return;
  }
  if (command == "tray_state") {
    auto it = m_trays.find(id.value());
    // An unknown tray is answered with null and is not an error, so a caller can ask whether it
    // exists.
    if (it == m_trays.end()) {
      call.resolve(nullptr);
      return;
    }
    const TrayState s = it->second->model.state();
    Json menu = Json::array();
    for (const auto& item : s.menu) {
      // A separator carries only its flag, as in {"separator": true}; from_config does not require
      // an id or label of it.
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
    call.resolve(activate_tray_item(id.value(), item.value()));
    return;
  }
  call.reject(not_found(call.name()));
}

// The environment is filled in here, before the task is handed to spawn, and m_program is copied
// into its own closure. Both `emit` and m_updater are still reached through `this`, so the shell
// has to outlive the task.
void ShellApp::run_updater_plugin(const std::string& command, const Invocation& call) {
  // Network and file work: off the main thread, on the pool.
  UpdaterEnv env;
  env.config = m_ctx.updater;
  env.current_version = m_ctx.identity.version;
  env.program = [program = m_program] { return program; };
  env.emit = [this](const std::string& event, const Json& payload) { emit(event, payload); };
  spawn([this, command, call, env = std::move(env)] {
    answer_errors(call,
                  [&] { answer_or_not_found(call, m_updater.run(command, call.args(), env)); });
  });
}

} // namespace tessivo::shell::detail
