// The font families installed on this machine, handed to the page at document start as
// `window.__TESSIVO_FONT_FAMILIES__`: a face the page's stylesheet names but the machine lacks
// still costs WebKit a fontconfig lookup for every size and weight of text it draws, so the page
// leaves such faces out of its stacks.
#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace tessivo::shell::detail {

/** Every family name fontconfig lists, each once, in its order (thread-safe). */
std::vector<std::string> installed_font_families();

/** installed_font_families on a thread of its own, started at once. A machine whose font caches
 *  are missing can take seconds to list: the window never waits for that. */
class FontFamiliesListing {
public:
  FontFamiliesListing();
  /** The list when it is ready within `wait`, else nothing (the page then keeps its stacks). */
  std::optional<std::vector<std::string>> within(std::chrono::milliseconds wait);

private:
  std::future<std::vector<std::string>> m_families;
};

/** The user script that freezes `families` into `window.__TESSIVO_FONT_FAMILIES__`. */
std::string font_families_script(const std::vector<std::string>& families);

} // namespace tessivo::shell::detail
