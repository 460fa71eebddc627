// The project's version, as the build gives it.
#pragma once

#include <string_view>

namespace tessivo {

inline constexpr std::string_view k_version = TESSIVO_VERSION;

} // namespace tessivo
