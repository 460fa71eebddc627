// Semantic versions ("1.2.3", "v1.2.3-beta.1+build"): only a strictly newer release is offered.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivo::shell::detail {

struct SemVer {
  unsigned long major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease; // dot-separated identifiers; build metadata is dropped
};

std::optional<SemVer> parse_semver(std::string_view text);

/** True when `candidate` orders strictly after `current` (prereleases before their release);
 *  false when either does not parse. */
bool is_newer_version(std::string_view candidate, std::string_view current);

} // namespace tessivo::shell::detail
