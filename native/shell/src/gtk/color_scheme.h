// The desktop's light or dark preference, read from the Settings portal and handed to GTK, whose
// dark preference WebKit turns into the page's prefers-color-scheme.
#pragma once

#include <cstdint>
#include <optional>

namespace tessivo::shell::detail {

/** GTK's dark preference for a portal "color-scheme" value: 1 (prefer dark) is dark, 2 (prefer
 *  light) is light, anything else (0, no preference) is nothing: GTK's own setting holds. */
std::optional<bool> prefer_dark_for_scheme(uint32_t scheme);

/** Reads org.freedesktop.appearance color-scheme from the portal now and again on every
 *  SettingChanged, without blocking: each value sets gtk-application-prefer-dark-theme, and a
 *  value without a preference, or no portal at all, leaves GTK's own. Main thread; once. */
void follow_desktop_color_scheme();

} // namespace tessivo::shell::detail
