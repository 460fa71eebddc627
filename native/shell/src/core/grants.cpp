/*
 * Splits plugin command names and looks them up in a table built once from the grants. The
 * constructor and check must join group and command with the same bar.
 */
#include "grants.h"

namespace tessivo::shell::detail {

std::optional<PluginName> parse_plugin_name(const std::string& name) {
  static const std::string prefix = "plugin:";
  if (name.rfind(prefix, 0) != 0) {
    return std::nullopt;
  }
  const size_t bar = name.find('|', prefix.size());
  // Refuses "plugin:fs", "plugin:|read", "plugin:fs|" and "plugin:a|b|c".
  if (bar == std::string::npos || bar == prefix.size() || bar + 1 == name.size() ||
      name.find('|', bar + 1) != std::string::npos) {
    return std::nullopt;
  }
  return PluginName{name.substr(prefix.size(), bar - prefix.size()), name.substr(bar + 1)};
}

GrantTable::GrantTable(const std::vector<Grant>& grants) {
  for (const auto& grant : grants) {
    for (const auto& command : grant.commands) {
      // Indexing creates the entry even when the grant's scope is empty, so the command is then
      // allowed with no scope entries. Repeated commands gather their scopes.
      auto& scope = m_allowed[grant.group + "|" + command];
      scope.insert(scope.end(), grant.scope.begin(), grant.scope.end());
    }
  }
}

Result<std::vector<ScopeEntry>> GrantTable::check(const PluginName& name) const {
  auto it = m_allowed.find(name.group + "|" + name.command);
  if (it == m_allowed.end()) {
    return make_error("command plugin:" + name.group + "|" + name.command + " not allowed");
  }
  return it->second;
}

} // namespace tessivo::shell::detail
