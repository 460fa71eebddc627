/*
 * Describes the tray item, creates it from the default icon and turns its menu choices into window
 * actions and page events. The ids in tray_config's menu are the strings on_tray_menu_event
 * compares, so the two must change together.
 */
#include "tray.h"

namespace tessivo {

shell::TrayConfig tray_config(shell::Icon icon) {
  shell::TrayConfig config;
  config.id = k_tray_id;
  config.icon = std::move(icon);
  config.icon_as_template = true;
  config.title = "🐙";
  config.tooltip = "Tessivo";
  config.menu = {
      {"show", "Tessivo を表示", false},
      {"pip", "PiP モード切替", false},
      {"", "", true},
      {"quit", "終了", false},
  };
  config.menu_on_left_click = true;
  config.on_menu = on_tray_menu_event;
  return config;
}

Result<void> create_tray(shell::App& app) {
  const shell::Icon& icon = app.context().default_icon;
  // The pixels must be four bytes each without padding: a 32 by 32 icon needs exactly 4096.
  // Widening to size_t before multiplying avoids int overflow.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
    return make_error("the default window icon is missing");
  }
  return app.create_tray(tray_config(icon));
}

void on_tray_menu_event(shell::App& app, const std::string& item_id) {
  if (item_id == "pip") {
    app.emit("tessivo://toggle-pip", nullptr);
  } else if (item_id == "show") {
    // Without the window the page event is left out too.
    if (!app.has_window("main")) {
      return;
    }
    // Each step runs even when the one before it failed.
    app.show_window("main");
    app.focus_window("main");
    app.emit("tessivo://show-window", nullptr);
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

Result<void> set_tray_title(shell::App& app, const std::string& title) {
  if (!app.has_tray(k_tray_id)) {
    return {};
  }
  return app.set_tray_title(k_tray_id, title);
}

} // namespace tessivo
