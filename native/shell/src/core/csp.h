// The Content-Security-Policy header of an HTML response.
#pragma once

#include <string>
#include <vector>

namespace tessivo::shell::detail {

/** `policy` with `sources` appended to its script-src directive (added as "script-src 'self'
 *  ..." when the policy has none). */
std::string csp_with_script_sources(const std::string& policy,
                                    const std::vector<std::string>& sources);

} // namespace tessivo::shell::detail
