/*
 * Checks a tray configuration once, when the model is built, and answers from it afterwards. Since
 * from_config refuses empty and repeated item ids, activate can stop at the first match.
 */
#include "tray_model.h"

#include <set>

namespace tessivo::shell::detail {

Result<TrayModel> TrayModel::from_config(TrayConfig config) {
  if (config.id.empty()) {
    return make_error("tray item needs an id");
  }
  std::set<std::string> ids;
  for (const auto& item : config.menu) {
    if (item.separator) {
      continue;
    }
    if (item.id.empty() || item.label.empty()) {
      return make_error("menu item needs an id and a label");
    }
    if (!ids.insert(item.id).second) {
      return make_error("duplicate menu item id: " + item.id);
    }
  }
  return TrayModel(std::move(config));
}

TrayState TrayModel::state() const {
  return TrayState{m_config.title, m_config.tooltip, m_config.menu};
}

bool TrayModel::activate(App& app, const std::string& item_id) const {
  for (const auto& item : m_config.menu) {
    if (!item.separator && item.id == item_id) {
      // An item without a handler still gives true: the result tells whether the id is known, not
      // whether anything ran.
      if (m_config.on_menu) {
        m_config.on_menu(app, item_id);
      }
      return true;
    }
  }
  return false;
}

} // namespace tessivo::shell::detail
