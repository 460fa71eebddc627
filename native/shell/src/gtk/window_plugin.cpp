/*
 * Answers the window commands by looking the command's name up in a table of small functions that
 * act on the one main window. run_window_command checks the label, the window and the name, in
 * that order, then bundles what the functions need into a Target and calls the one it found. Each
 * function settles the Invocation once on whichever path it takes, with a value, with null for a
 * change that was asked for, or with an error. Nothing is kept between calls apart from the table
 * itself, so a new command needs only a function and a table entry.
 */
#include "window_plugin.h"

#include "core/args.h"
#include "shell_app.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace tessivo::shell::detail {

namespace {

/** What every window command works on: the one window, its view and its state right now. */
struct Target {
  // The references point at the caller's objects, so a Target is good only during the call it was
  // made for and must not be stored for later.
  ShellApp& app;
  GtkWindow* window;
  // The same object as `window`, cast once for the gtk_widget_ functions.
  GtkWidget* widget;
  // A snapshot from before the command runs; it does not follow what the command then changes.
  GdkWindowState state;
  const std::string& command;
  const Json& args;
};

using Command = void (*)(const Target&, const Invocation&);

// Takes the size bare or in a one-key wrapper. {"Logical": {"width": 800.9, "height": 600}} gives
// (800, 600): the cast drops the fraction, and Physical numbers are used as they come, without
// dividing by the scale factor.
Result<std::pair<int, int>> size_arg(const Json& args, const std::string& command) {
  auto value = args.find("value");
  if (value == args.end() || !value->is_object()) {
    return make_error(invalid_args("value", command, "expected {width, height}"));
  }
  const Json* size = &*value;
  // Also accept {"Logical": {width, height}} and {"Physical": ...}.
  for (const char* kind : {"Logical", "Physical"}) {
    // There is no break, so when both wrappers are present Physical, tried last, wins. `size`
    // points into `args` and copies nothing.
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

/** A command that reads one flag of the window. */
template <bool (*read)(const Target&)> void flag(const Target& t, const Invocation& call) {
  call.resolve(read(t));
}

template <GdkWindowState bit> bool has_state(const Target& t) {
  return (t.state & bit) != 0;
}

bool always(const Target&) {
  return true;
}

// Asks the main window object, unlike the flags that test a bit of the snapshot.
bool always_on_top(const Target& t) {
  return t.app.main_window().always_on_top();
}

bool focused(const Target& t) {
  return gtk_window_is_active(t.window) != FALSE;
}

bool visible(const Target& t) {
  return gtk_widget_get_visible(t.widget) != FALSE;
}

bool resizable(const Target& t) {
  return gtk_window_get_resizable(t.window) != FALSE;
}

bool decorated(const Target& t) {
  return gtk_window_get_decorated(t.window) != FALSE;
}

bool closable(const Target& t) {
  return gtk_window_get_deletable(t.window) != FALSE;
}

void title(const Target& t, const Invocation& call) {
  call.resolve(gtk_window_get_title(t.window));
}

// GTK counts in logical pixels: at scale factor 2 a width of 800 covers 1600 device pixels.
// inner_size and outer_size share this answer.
void size(const Target& t, const Invocation& call) {
  int w = 0, h = 0;
  gtk_window_get_size(t.window, &w, &h);
  call.resolve({{"width", w}, {"height", h}});
}

void position(const Target& t, const Invocation& call) {
  int x = 0, y = 0;
  gtk_window_get_position(t.window, &x, &y);
  call.resolve({{"x", x}, {"y", y}});
}

void scale_factor(const Target& t, const Invocation& call) {
  call.resolve(gtk_widget_get_scale_factor(t.widget));
}

// Reads the setting shared by the whole program, so the answer does not depend on the window.
void theme(const Target&, const Invocation& call) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  call.resolve(dark ? "dark" : "light");
}

void set_size(const Target& t, const Invocation& call) {
  auto size = size_arg(t.args, t.command);
  if (!size) {
    call.reject(size.error());
    return;
  }
  // GTK refuses a size below one pixel, so {0, 600} becomes 1 by 600.
  gtk_window_resize(t.window, std::max(1, size.value().first), std::max(1, size.value().second));
  call.resolve(nullptr);
}

void set_min_size(const Target& t, const Invocation& call) {
  // The minimum is set on the view, as open_main_window does; the window cannot shrink below what
  // its child requests.
  GtkWidget* view = GTK_WIDGET(t.app.main_window().view());
  auto value = t.args.find("value");
  if (value == t.args.end() || value->is_null()) {
    // A missing or null value lifts the limit: -1 tells GTK to go back to the widget's own
    // minimum.
    gtk_widget_set_size_request(view, -1, -1);
    call.resolve(nullptr);
    return;
  }
  auto size = size_arg(t.args, t.command);
  if (!size) {
    call.reject(size.error());
    return;
  }
  gtk_widget_set_size_request(view, size.value().first, size.value().second);
  call.resolve(nullptr);
}

void set_always_on_top(const Target& t, const Invocation& call) {
  auto on = arg<bool>(t.args, "value", t.command);
  if (!on) {
    call.reject(on.error());
    return;
  }
  t.app.main_window().set_always_on_top(on.value());
  call.resolve(nullptr);
}

void set_focus(const Target& t, const Invocation& call) {
  // Presenting also shows a hidden window and restores a minimized one. The answer does not wait
  // for the focus to arrive.
  gtk_window_present(t.window);
  call.resolve(nullptr);
}

void show(const Target& t, const Invocation& call) {
  gtk_widget_show(t.widget);
  call.resolve(nullptr);
}

void start_dragging(const Target& t, const Invocation& call) {
  // A drag needs the mouse press that on_button_press handed to the main window earlier; without
  // one the call is rejected.
  if (!t.app.main_window().start_dragging()) {
    call.reject("no mouse button is pressed");
    return;
  }
  call.resolve(nullptr);
}

void toggle_maximize(const Target& t, const Invocation& call) {
  // The window manager carries the change out later, so is_maximized asked straight afterwards may
  // still give the old state.
  if ((t.state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    gtk_window_unmaximize(t.window);
  } else {
    gtk_window_maximize(t.window);
  }
  call.resolve(nullptr);
}

// Built at the first call and kept until the program ends. The keys view string literals, so names
// handed out from here stay valid.
const std::map<std::string_view, Command>& commands() {
  static const std::map<std::string_view, Command> table{
      {"title", title},
      {"inner_size", size},
      {"outer_size", size},
      {"inner_position", position},
      {"outer_position", position},
      {"scale_factor", scale_factor},
      {"is_always_on_top", flag<always_on_top>},
      {"is_focused", flag<focused>},
      {"is_visible", flag<visible>},
      {"is_maximized", flag<has_state<GDK_WINDOW_STATE_MAXIMIZED>>},
      {"is_minimized", flag<has_state<GDK_WINDOW_STATE_ICONIFIED>>},
      {"is_fullscreen", flag<has_state<GDK_WINDOW_STATE_FULLSCREEN>>},
      {"is_resizable", flag<resizable>},
      {"is_decorated", flag<decorated>},
      {"is_closable", flag<closable>},
      {"is_enabled", flag<always>},
      {"is_maximizable", flag<always>},
      {"is_minimizable", flag<always>},
      {"theme", theme},
      {"set_size", set_size},
      {"set_min_size", set_min_size},
      {"set_always_on_top", set_always_on_top},
      {"set_focus", set_focus},
      {"show", show},
      {"start_dragging", start_dragging},
      {"internal_toggle_maximize", toggle_maximize},
  };
  return table;
}

} // namespace

std::vector<std::string_view> window_command_names() {
  std::vector<std::string_view> names;
  for (const auto& [name, command] : commands()) {
    names.push_back(name);
  }
  return names;
}

void run_window_command(ShellApp& app, const std::string& command, const Invocation& call) {
  const Json& args = call.args();
  // A call that gives no label means the window it came from.
  auto label = arg_or<std::string>(args, "label", command, call.window_label());
  if (!label) {
    call.reject(label.error());
    return;
  }
  // The window pointer is null while open_main_window is still setting up the view, so this check
  // must come before the GTK calls below.
  if (label.value() != app.context().window.label || app.main_window().window() == nullptr) {
    call.reject("window not found: " + label.value());
    return;
  }
  auto it = commands().find(command);
  if (it == commands().end()) {
    call.reject("command " + call.name() + " is not supported");
    return;
  }
  GtkWidget* widget = GTK_WIDGET(app.main_window().window());
  // A widget has no GdkWindow until it is realized; the state is then empty, and is_maximized,
  // is_minimized and is_fullscreen answer false.
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const Target target{app,     app.main_window().window(),
                      widget,  gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{},
                      command, args};
  it->second(target, call);
}

} // namespace tessivo::shell::detail
