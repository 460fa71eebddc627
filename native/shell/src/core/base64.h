// Base64 (RFC 4648, with padding): binary data crosses the bridge as text.
#pragma once

#include <string>
#include <string_view>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

std::string base64_encode(std::string_view bytes);
Result<std::string> base64_decode(std::string_view text);

} // namespace tessivo::shell::detail
