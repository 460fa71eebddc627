// The hint in the entry page that lets it draw the empty vault's home view before the
// application's code has loaded: the default vault folder, named on the page's root element
// when start-up will land on that view.
#pragma once

#include <optional>
#include <string>

namespace tessivo {

/** The default vault folder (`data_dir`/vault) when the settings file there has
 *  "tessivo_onboarding_done" set to true and that folder does not exist or holds no entry at
 *  all; nothing otherwise, or when the settings file is missing, unreadable or over 4 MiB. */
std::optional<std::string> empty_home_vault(const std::string& data_dir);

/** `html` with ` data-first-home="<vault>"` (attribute-escaped) added to its first `<html`
 *  tag; unchanged when it has none. */
std::string with_first_home_hint(std::string html, const std::string& vault);

} // namespace tessivo
