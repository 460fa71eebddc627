// Request paths as the web view sends them: percent-encoded bytes.
#pragma once

#include "utf8.h"

#include <string>
#include <string_view>

namespace tessivo {

/** Decodes every "%XY" with two hex digits to its byte; a "%" without two hex digits stays as it
 *  is. The decoded bytes are read as UTF-8 and each invalid sequence becomes U+FFFD. */
std::string percent_decode_lossy(std::string_view encoded);

} // namespace tessivo
