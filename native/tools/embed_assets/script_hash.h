// Content-security-policy hash sources.
#pragma once

#include <string>
#include <string_view>

namespace tessivo::embed {

/** The CSP source expression for a script: "'sha256-" + Base64 (with padding) of the SHA-256
 *  digest of `script` + "'", 53 characters in all. */
std::string csp_sha256_source(std::string_view script);

} // namespace tessivo::embed
