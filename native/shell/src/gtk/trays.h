// The tray items: their indicators, their menus and the icon files written for them. Main
// thread only.
#pragma once

#include "core/tray_model.h"

#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tessivo/shell.h>

typedef struct _AppIndicator AppIndicator;

namespace tessivo::shell::detail {

class Trays {
public:
  /** Menu handlers are called with `app`. */
  explicit Trays(App& app) : m_app(app) {}

  Result<void> create(TrayConfig config);
  bool has(const std::string& id) const { return m_trays.count(id) != 0; }
  Result<void> set_title(const std::string& id, const std::string& title);
  std::optional<TrayState> state(const std::string& id) const;
  /** Calls the tray's menu handler as a click on the item would. */
  bool activate(const std::string& tray_id, const std::string& item_id);
  /** Removes the icon files written for the indicators (at the end). */
  void remove_files();

private:
  struct Tray {
    TrayModel model;
    AppIndicator* indicator = nullptr;
    GtkWidget* menu = nullptr;
    std::string icon_dir = {}; // written for the indicator, removed at the end
  };

  Result<void> build_indicator(Tray& tray);

  App& m_app;
  std::map<std::string, std::unique_ptr<Tray>> m_trays;
};

} // namespace tessivo::shell::detail
