/*
 * Rebuilds a policy directive by directive, trimming each one, dropping empty ones and adding the
 * extra sources to script-src. The result is joined again with "; ".
 */
#include "csp.h"

#include <sstream>

namespace tessivo::shell::detail {

namespace {

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\n");
  if (b == std::string::npos) {
    return {};
  }
  const size_t e = s.find_last_not_of(" \t\n");
  return s.substr(b, e - b + 1);
}

} // namespace

std::string csp_with_script_sources(const std::string& policy,
                                    const std::vector<std::string>& sources) {
  std::string extra;
  for (const auto& s : sources) {
    extra += " " + s;
  }
  std::vector<std::string> directives;
  std::stringstream in(policy);
  std::string part;
  bool found = false;
  while (std::getline(in, part, ';')) {
    part = trim(part);
    if (part.empty()) {
      continue;
    }
    // The space in the prefix keeps "script-src-elem" from being taken for script-src; a bare
    // "script-src" is matched by the equality.
    if (part == "script-src" || part.rfind("script-src ", 0) == 0) {
      part += extra;
      found = true;
    }
    directives.push_back(part);
  }
  if (!found) {
    // An empty policy ends up here too, and yields this directive alone.
    directives.push_back("script-src 'self'" + extra);
  }
  std::string out;
  for (const auto& d : directives) {
    out += (out.empty() ? "" : "; ") + d;
  }
  return out;
}

} // namespace tessivo::shell::detail
