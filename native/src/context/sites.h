// The web sites Tessivo talks to or opens.
#pragma once

#include <string_view>

namespace tessivo {

/** The product's web site: the model catalog and the pages the page may open. */
inline constexpr std::string_view k_product_site = "https://tessivo.app";
/** The maker's web site, which hosts the release manifest. */
inline constexpr std::string_view k_maker_site = "https://tessivo.app";
/** The Ollama web site (its download page is opened from onboarding and the AI settings). */
inline constexpr std::string_view k_ollama_site = "https://ollama.com";
/** The encyclopedias and the web search whose pages knowledge notes link to as their sources. */
inline constexpr std::string_view k_wikipedia_ja_site = "https://ja.wikipedia.org";
inline constexpr std::string_view k_wikipedia_en_site = "https://en.wikipedia.org";
inline constexpr std::string_view k_search_site = "https://www.google.com";

} // namespace tessivo
