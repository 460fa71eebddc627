/*
 * Decides from the settings file and the vault folder whether the empty home view is due, and
 * writes the vault's path into the entry page. The first step yields the path that the second one
 * inserts. Settings or a folder that cannot be read mean no hint.
 */
#include "first_home_hint.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tessivo {
namespace {

constexpr std::uintmax_t k_settings_limit = 4u << 20;

bool onboarding_done(const std::filesystem::path& settings) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(settings, ec);
  if (ec || size > k_settings_limit) {
    return false;
  }
  std::ifstream in(settings, std::ios::binary);
  // The false turns parse exceptions off: bad JSON or a file that did not open gives a discarded
  // value, which fails the object test.
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) {
    return false;
  }
  const auto it = json.find("tessivo_onboarding_done");
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

// Missing, or a folder with nothing in it; anything else (a file, an unreadable folder) is not.
bool holds_nothing(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(folder, ec);
  // A missing folder can also set the error code, so this test must come before the general one.
  if (ec == std::errc::no_such_file_or_directory ||
      status.type() == std::filesystem::file_type::not_found) {
    return true;
  }
  if (ec || status.type() != std::filesystem::file_type::directory) {
    return false;
  }
  std::filesystem::directory_iterator entries(folder, ec);
  // A failed open gives the end iterator too, so the error code has to be checked as well.
  return !ec && entries == std::filesystem::directory_iterator();
}

std::string attribute_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

} // namespace

std::optional<std::string> empty_home_vault(const std::string& data_dir) {
  const std::filesystem::path dir(data_dir);
  if (data_dir.empty() || !onboarding_done(dir / "tessivo.json")) {
    return std::nullopt;
  }
  const auto vault = dir / "vault";
  if (!holds_nothing(vault)) {
    return std::nullopt;
  }
  return vault.string();
}

std::string with_first_home_hint(std::string html, const std::string& vault) {
  const auto at = html.find("<html");
  if (at == std::string::npos) {
    return html;
  }
  // The 5 is the length of "<html", so the attribute lands before any others in the tag.
  html.insert(at + 5, " data-first-home=\"" + attribute_escaped(vault) + "\"");
  return html;
}

} // namespace tessivo
