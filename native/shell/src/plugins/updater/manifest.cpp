/*
 * Reads a release manifest in two steps over the same body: `parse_manifest` takes the version and
 * texts, then `read_platform` parses again and adds the url and signature for one target. A
 * manifest with no entry for this machine can therefore still be read for its version.
 */
#include "manifest.h"

#include "version.h"

#include <sys/utsname.h>

namespace tessivo::shell::detail {
namespace {

// A missing key and a value that is not a string both give "", so callers need only test for
// empty.
std::string text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::string platform_target() {
  struct utsname name {};
  std::string machine = ::uname(&name) == 0 ? name.machine : "x86_64";
  // Both names for the machine lead to one key, "linux-aarch64".
  if (machine == "arm64") {
    machine = "aarch64";
  }
  return "linux-" + machine;
}

Result<Release> parse_manifest(std::string_view body) {
  // The last argument turns exceptions off: bad JSON comes back as a discarded value.
  Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return make_error(k_no_valid_manifest);
  }
  Release release;
  release.version = text_field(json, "version");
  if (!parse_semver(release.version)) {
    return make_error(k_no_valid_manifest);
  }
  release.notes = text_field(json, "notes");
  release.pub_date = text_field(json, "pub_date");
  return release;
}

Result<void> read_platform(std::string_view body, const std::string& target, Release& release) {
  Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return make_error(k_no_valid_manifest);
  }
  const Json* entry = &json;
  // "platforms" wins when both forms are present. Either field alone makes the manifest flat, so
  // the checks below can name the one that is missing.
  const bool flat =
      !json.contains("platforms") && (json.contains("url") || json.contains("signature"));
  if (!flat) {
    auto platforms = json.find("platforms");
    if (platforms == json.end()) {
      return make_error("the platform `" + target +
                        "` was not found in the response `platforms` object");
    }
    auto it = platforms->is_object() ? platforms->find(target) : platforms->end();
    if (!platforms->is_object() || it == platforms->end() || !it->is_object()) {
      return make_error("the platform `" + target +
                        "` was not found in the response `platforms` object");
    }
    entry = &*it;
  }
  // `release` is changed before the checks, so after an error its url and signature may be empty.
  release.signature = text_field(*entry, "signature");
  release.url = text_field(*entry, "url");
  if (release.signature.empty()) {
    return make_error("the `signature` field was not set on the updater response");
  }
  if (release.url.empty()) {
    return make_error("the `url` field was not set on the updater response");
  }
  return {};
}

} // namespace tessivo::shell::detail
