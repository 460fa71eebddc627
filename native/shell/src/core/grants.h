// The page's permission grants as a lookup table: which "plugin:GROUP|COMMAND" names it may call
// and within which scope.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

/** "plugin:fs|read_text_file" => {"fs", "read_text_file"}. */
struct PluginName {
  std::string group;
  std::string command;
};
std::optional<PluginName> parse_plugin_name(const std::string& name);

class GrantTable {
public:
  explicit GrantTable(const std::vector<Grant>& grants);

  /** The union of the scopes of every grant that lists the command, or the refusal text
   *  "command plugin:{group}|{command} not allowed". */
  Result<std::vector<ScopeEntry>> check(const PluginName& name) const;

private:
  std::map<std::string, std::vector<ScopeEntry>> m_allowed; // "group|command" => scope
};

} // namespace tessivo::shell::detail
