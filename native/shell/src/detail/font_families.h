// The font families installed on this machine, handed to the page at document start as
// `window.__TESSIVO_FONT_FAMILIES__`: a face the page's stylesheet names but the machine lacks
// still costs WebKit a fontconfig lookup for every size and weight of text it draws, so the page
// leaves such faces out of its stacks.
#pragma once

#include <string>
#include <vector>

namespace tessivo::shell::detail {

/** Every family name fontconfig lists, each once, in its order (thread-safe). */
std::vector<std::string> installed_font_families();

/** The user script that freezes `families` into `window.__TESSIVO_FONT_FAMILIES__`. */
std::string font_families_script(const std::vector<std::string>& families);

} // namespace tessivo::shell::detail
