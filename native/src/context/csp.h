// The page's content-security policy.
#pragma once

#include <string>
#include <vector>

namespace tessivo {

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

/** The directives in the order the policy lists them, each with its sources in order. The
 *  script hashes are not part of it: the shell adds them to script-src of every HTML response. */
std::vector<CspDirective> csp_directives();

/** "name source source; name source; ..." */
std::string csp_text(const std::vector<CspDirective>& directives);

} // namespace tessivo
