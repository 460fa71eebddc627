// Reading UTF-8 from bytes that may not be valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tessivo {

/** Length of the valid UTF-8 sequence at the start of `bytes` (not empty), or the negated length
 *  of its maximal invalid prefix (at least 1). */
int utf8_sequence_length(std::string_view bytes);

/** `bytes` with each maximal invalid UTF-8 subsequence replaced by U+FFFD. */
std::string utf8_lossy(std::string_view bytes);

} // namespace tessivo
