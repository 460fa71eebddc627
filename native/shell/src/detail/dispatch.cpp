// Routing of page calls: app commands to the serial command thread, plugin commands through the
// grants to the thread they belong on.
#include "../args.h"
#include "../bridge_message.h"
#include "../plugins/core.h"
#include "../plugins/credentials.h"
#include "../plugins/fs.h"
#include "../plugins/opener.h"
#include "dialogs.h"
#include "shell_app.h"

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

std::string not_found(const std::string& name) {
  return "Command " + name + " not found";
}

void answer_or_not_found(const Invocation& call, std::optional<Result<Json>> result) {
  if (result) {
    call.answer(std::move(*result));
  } else {
    call.reject(not_found(call.name()));
  }
}

Result<std::pair<int, int>> size_arg(const Json& args, const std::string& command) {
  auto value = args.find("value");
  if (value == args.end() || !value->is_object()) {
    return make_error(invalid_args("value", command, "expected {width, height}"));
  }
  const Json* size = &*value;
  // Also accept {"Logical": {width, height}} and {"Physical": ...}.
  for (const char* kind : {"Logical", "Physical"}) {
    if (auto inner = value->find(kind); inner != value->end() && inner->is_object()) {
      size = &*inner;
    }
  }
  auto w = size->find("width");
  auto h = size->find("height");
  if (w == size->end() || h == size->end() || !w->is_number() || !h->is_number()) {
    return make_error(invalid_args("value", command, "expected {width, height}"));
  }
  return std::pair{static_cast<int>(w->get<double>()), static_cast<int>(h->get<double>())};
}

} // namespace

void ShellApp::receive_bridge_message(std::shared_ptr<GBytes> text, Invocation::Responder respond,
                                      std::function<void(std::string)> refuse) {
  m_bridge.post([this, text = std::move(text), respond = std::move(respond),
                 refuse = std::move(refuse)]() mutable {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
    std::string_view view(data, size);
    std::string whole;
    if (auto part = decode_bridge_part(view, m_token)) {
      if (!part->ok()) {
        m_parts.reset();
        refuse(part->error());
        return;
      }
      const BridgePart& p = part->value();
      if (p.index == 0) {
        m_parts = PendingParts{p.message, p.count, 0, {}};
      }
      if (!m_parts || m_parts->message != p.message || m_parts->count != p.count ||
          m_parts->next != p.index ||
          m_parts->text.size() + p.text.size() > max_bridge_message_size) {
        m_parts.reset();
        refuse("malformed bridge message");
        return;
      }
      m_parts->text.append(p.text);
      if (++m_parts->next < m_parts->count) {
        respond(Result<Json>(nullptr));
        return;
      }
      whole = std::move(m_parts->text);
      m_parts.reset();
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
    post_to_main([this, alive = m_alive, invocation] {
      if (*alive) {
        dispatch(invocation);
      }
    });
  });
}

void ShellApp::dispatch(const Invocation& call) {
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
    bool handled = false;
    try {
      handled = m_handler && m_handler(*this, call);
    } catch (const std::exception& e) {
      call.reject(e.what());
      return;
    }
    if (!handled) {
      call.reject(not_found(call.name()));
    }
  });
}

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
    m_secrets.post([name, call] {
      answer_or_not_found(call, run_credentials_command(name.command, call.args()));
    });
    return;
  }
  // File, store and opener work blocks: it runs in order on the IO thread.
  if (group == "fs" || group == "store" || group == "shell") {
    m_io.post([this, name, call, checker = std::move(checker)] {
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
    return;
  }
  run_main_plugin(name, call, checker);
}

void ShellApp::run_main_plugin(const PluginName& name, const Invocation& call,
                               const ScopeChecker&) {
  const std::string& group = name.group;
  const std::string& command = name.command;
  const Json& args = call.args();

  if (group == "path") {
    answer_or_not_found(call, run_path_command(command, args, m_dirs));
    return;
  }
  if (group == "app") {
    answer_or_not_found(call, run_app_command(command, args, m_ctx.identity));
    return;
  }
  if (group == "event") {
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
      emit(event.value(), payload != args.end() ? *payload : Json(nullptr));
      call.resolve(nullptr);
      if (event.value() == k_quit_ready_event) {
        quit_ready();
      }
      return;
    }
    call.reject(not_found(call.name()));
    return;
  }
  if (group == "process") {
    if (command == "exit") {
      auto code = arg_or<int>(args, "code", command, 0);
      if (!code) {
        call.reject(code.error());
        return;
      }
      call.resolve(nullptr);
      exit(code.value());
      return;
    }
    if (command == "restart") {
      call.resolve(nullptr);
      request_restart();
      exit(0);
      return;
    }
    call.reject(not_found(call.name()));
    return;
  }
  if (group == "dialog") {
    if (!run_dialog_command(*this, command, call)) {
      call.reject(not_found(call.name()));
    }
    return;
  }
  if (group == "window") {
    auto label = arg_or<std::string>(args, "label", command, call.window_label());
    if (!label) {
      call.reject(label.error());
      return;
    }
    if (label.value() != m_ctx.window.label || m_window == nullptr) {
      call.reject("window not found: " + label.value());
      return;
    }
    GtkWidget* widget = GTK_WIDGET(m_window);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    const auto state = gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
    int w = 0, h = 0;
    if (command == "title") {
      call.resolve(gtk_window_get_title(m_window));
    } else if (command == "inner_size" || command == "outer_size") {
      gtk_window_get_size(m_window, &w, &h);
      call.resolve({{"width", w}, {"height", h}});
    } else if (command == "inner_position" || command == "outer_position") {
      gtk_window_get_position(m_window, &w, &h);
      call.resolve({{"x", w}, {"y", h}});
    } else if (command == "scale_factor") {
      call.resolve(gtk_widget_get_scale_factor(widget));
    } else if (command == "is_always_on_top") {
      call.resolve(m_always_on_top);
    } else if (command == "is_focused") {
      call.resolve(static_cast<bool>(gtk_window_is_active(m_window)));
    } else if (command == "is_visible") {
      call.resolve(static_cast<bool>(gtk_widget_get_visible(widget)));
    } else if (command == "is_maximized") {
      call.resolve((state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    } else if (command == "is_minimized") {
      call.resolve((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    } else if (command == "is_fullscreen") {
      call.resolve((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    } else if (command == "is_resizable") {
      call.resolve(static_cast<bool>(gtk_window_get_resizable(m_window)));
    } else if (command == "is_decorated") {
      call.resolve(static_cast<bool>(gtk_window_get_decorated(m_window)));
    } else if (command == "is_closable") {
      call.resolve(static_cast<bool>(gtk_window_get_deletable(m_window)));
    } else if (command == "is_enabled" || command == "is_maximizable" ||
               command == "is_minimizable") {
      call.resolve(true);
    } else if (command == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      call.resolve(dark ? "dark" : "light");
    } else if (command == "set_size") {
      auto size = size_arg(args, command);
      if (!size) {
        call.reject(size.error());
        return;
      }
      gtk_window_resize(m_window, std::max(1, size.value().first),
                        std::max(1, size.value().second));
      call.resolve(nullptr);
    } else if (command == "set_min_size") {
      auto value = args.find("value");
      if (value == args.end() || value->is_null()) {
        gtk_widget_set_size_request(GTK_WIDGET(m_view), -1, -1);
        call.resolve(nullptr);
        return;
      }
      auto size = size_arg(args, command);
      if (!size) {
        call.reject(size.error());
        return;
      }
      gtk_widget_set_size_request(GTK_WIDGET(m_view), size.value().first, size.value().second);
      call.resolve(nullptr);
    } else if (command == "set_always_on_top") {
      auto on = arg<bool>(args, "value", command);
      if (!on) {
        call.reject(on.error());
        return;
      }
      set_always_on_top(on.value());
      call.resolve(nullptr);
    } else if (command == "set_focus") {
      gtk_window_present(m_window);
      call.resolve(nullptr);
    } else if (command == "show") {
      gtk_widget_show(widget);
      call.resolve(nullptr);
    } else if (command == "start_dragging") {
      if (!start_dragging()) {
        call.reject("no mouse button is pressed");
        return;
      }
      call.resolve(nullptr);
    } else if (command == "internal_toggle_maximize") {
      if ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
        gtk_window_unmaximize(m_window);
      } else {
        gtk_window_maximize(m_window);
      }
      call.resolve(nullptr);
    } else {
      call.reject("command " + call.name() + " is not supported");
    }
    return;
  }
  if (group == "automation") {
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
      if (m_window != nullptr) {
        gtk_window_close(m_window);
      }
      return;
    }
    auto id = arg<std::string>(args, "id", command);
    if (!id) {
      call.reject(id.error());
      return;
    }
    if (command == "tray_state") {
      auto it = m_trays.find(id.value());
      if (it == m_trays.end()) {
        call.resolve(nullptr);
        return;
      }
      const TrayState s = it->second->model.state();
      Json menu = Json::array();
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
      call.resolve(activate_tray_item(id.value(), item.value()));
      return;
    }
    call.reject(not_found(call.name()));
    return;
  }
  if (group == "updater") {
    // Network and file work: off the main thread, on the pool.
    UpdaterEnv env;
    env.config = m_ctx.updater;
    env.current_version = m_ctx.identity.version;
    env.emit = [this](const std::string& event, const Json& payload) { emit(event, payload); };
    spawn([this, name, call, env = std::move(env)] {
      answer_or_not_found(call, m_updater.run(name.command, call.args(), env));
    });
    return;
  }
  call.reject("command " + call.name() + " is not supported");
}

} // namespace tessivo::shell::detail
