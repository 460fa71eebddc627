// What a tray item shows and which handler its menu items call, kept apart from the indicator
// so that it can be read where there is no panel to draw it.
#pragma once

#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

class TrayModel {
public:
  /** Refuses a config without id, a menu item without id or label, or duplicate item ids. */
  static Result<TrayModel> from_config(TrayConfig config);

  const std::string& id() const { return m_config.id; }
  const TrayConfig& config() const { return m_config; }
  TrayState state() const;

  void set_title(const std::string& title) { m_config.title = title; }

  /** Calls the menu handler for a known, non-separator item; false for anything else. */
  bool activate(App& app, const std::string& item_id) const;

private:
  explicit TrayModel(TrayConfig config) : m_config(std::move(config)) {}
  TrayConfig m_config;
};

} // namespace tessivo::shell::detail
