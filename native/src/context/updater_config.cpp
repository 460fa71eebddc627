#include "updater_config.h"

#include "sites.h"

#include <cstdlib>
#include <utility>

namespace tessivo {
namespace {

// The maker's release-signing public key (minisign, key id 44FA0F283326C2D).
constexpr const char* k_release_public_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDRGQTBGMjgzMzI2QzJEClJXUXRiREtEOH"
    "FCUEJObzdYU2ZPWUcwYlR5U2VxS0ljYlFlVzhvVTNrWVBEMGtUdWk0RkhUbUlrCg==";

#ifdef TESSIVO_TEST_OVERRIDES
std::string test_override(const char* env_name, std::string fallback) {
  const char* value = std::getenv(env_name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::move(fallback);
}
#endif

} // namespace

shell::UpdaterConfig updater_config() {
  shell::UpdaterConfig config;
  std::string endpoint = std::string(k_maker_site) + "/tessivo/latest.json";
  std::string public_key = k_release_public_key;
  // Only a build made for tests has these: in a shipped program anyone who can set a variable
  // could point the updater at their own site and key.
#ifdef TESSIVO_TEST_OVERRIDES
  endpoint = test_override("TESSIVO_UPDATER_ENDPOINT", std::move(endpoint));
  public_key = test_override("TESSIVO_UPDATER_PUBKEY", std::move(public_key));
#endif
  config.endpoints.push_back(std::move(endpoint));
  config.public_key = std::move(public_key);
#ifdef TESSIVO_PACKAGED
  config.package_managed = true;
#endif
  return config;
}

} // namespace tessivo
