#include "font_families.h"

#include <fontconfig/fontconfig.h>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>

namespace tessivo::shell::detail {

std::vector<std::string> installed_font_families() {
  std::vector<std::string> families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* only_family = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern != nullptr && only_family != nullptr
                         ? FcFontList(nullptr, pattern, only_family)
                         : nullptr;
  if (fonts != nullptr) {
    std::set<std::string> seen;
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* name = nullptr;
      // A face can carry several family names (localised ones, say): the page may name any.
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
           ++n) {
        std::string family(reinterpret_cast<const char*>(name));
        if (seen.insert(family).second) {
          families.push_back(std::move(family));
        }
      }
    }
    FcFontSetDestroy(fonts);
  }
  if (only_family != nullptr) {
    FcObjectSetDestroy(only_family);
  }
  if (pattern != nullptr) {
    FcPatternDestroy(pattern);
  }
  return families;
}

FontFamiliesListing::FontFamiliesListing() {
  std::promise<std::vector<std::string>> promise;
  m_families = promise.get_future();
  // Detached, unlike std::async: a listing still running must not hold up the window's end.
  // Without a thread the promise is dropped unkept, and the page keeps its stacks.
  try {
    std::thread([promise = std::move(promise)]() mutable {
      promise.set_value(installed_font_families());
    }).detach();
  } catch (const std::system_error&) {
  }
}

std::optional<std::vector<std::string>>
FontFamiliesListing::within(std::chrono::milliseconds wait) {
  if (!m_families.valid() || m_families.wait_for(wait) != std::future_status::ready) {
    return std::nullopt;
  }
  try {
    return m_families.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

std::string font_families_script(const std::vector<std::string>& families) {
  // Invalid UTF-8 in a name is replaced, never thrown on: the page must still get its list.
  const std::string list =
      nlohmann::json(families).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "Object.defineProperty(window, '__TESSIVO_FONT_FAMILIES__', { value: Object.freeze(" +
         list + ") });";
}

} // namespace tessivo::shell::detail
