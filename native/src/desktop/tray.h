// The tray item: its menu, the events it sends the page, and its title.
#pragma once

#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo {

inline constexpr const char* k_tray_id = "tessivo-tray";

/** The tray item as create_tray builds it, with `icon` as its template image. */
shell::TrayConfig tray_config(shell::Icon icon);

/** The setup hook: builds the tray item with the application's default window icon. Fails when
 *  that icon is missing or the tray cannot be built. */
Result<void> create_tray(shell::App& app);

/** show: shows and focuses the window "main", then emits "tessivo://show-window"; pip: emits
 *  "tessivo://toggle-pip"; quit: exits with status 0. Failures of these steps are ignored. */
void on_tray_menu_event(shell::App& app, const std::string& item_id);

/** Sets the tray item's title; the empty string leaves only the icon. Succeeds without doing
 *  anything when there is no tray item. */
Result<void> set_tray_title(shell::App& app, const std::string& title);

} // namespace tessivo
