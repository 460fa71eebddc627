// The static release manifest: {version, notes, pub_date, platforms: {"linux-x86_64": {url,
// signature}}}; a manifest with url and signature at the top level serves every platform.
#pragma once

#include <string>
#include <string_view>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

inline constexpr const char* k_no_endpoints = "Updater does not have any endpoints set.";
inline constexpr const char* k_no_valid_manifest =
    "Could not fetch a valid release JSON from the remote";

struct Release {
  std::string version;
  std::string notes;    // "" when the manifest has none
  std::string pub_date; // "" when the manifest has none
  std::string url;
  std::string signature;
};

/** This machine's platform key: "linux-x86_64", "linux-aarch64", ... */
std::string platform_target();

/** The manifest's version, notes and date; fails with k_no_valid_manifest when the body is not
 *  a manifest. */
Result<Release> parse_manifest(std::string_view body);

/** Fills `release.url` and `release.signature` from the manifest's entry for `target`. */
Result<void> read_platform(std::string_view body, const std::string& target, Release& release);

} // namespace tessivo::shell::detail
