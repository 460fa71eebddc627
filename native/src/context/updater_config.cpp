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

std::string setting(const char* env_name, std::string fallback) {
  const char* value = std::getenv(env_name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::move(fallback);
}

} // namespace

shell::UpdaterConfig updater_config() {
  shell::UpdaterConfig config;
  config.endpoints.push_back(
      setting("TESSIVO_UPDATER_ENDPOINT", std::string(k_maker_site) + "/tessivo/latest.json"));
  config.public_key = setting("TESSIVO_UPDATER_PUBKEY", k_release_public_key);
#ifdef TESSIVO_PACKAGED
  config.package_managed = true;
#endif
  return config;
}

} // namespace tessivo
