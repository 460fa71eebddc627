/*
 * Parses versions and orders them by the Semantic Versioning rules, to tell whether one release is
 * newer than another. Text is cut into three core numbers and a list of prerelease identifiers,
 * which are then compared from left to right. Text that does not parse makes the answer false, so
 * a malformed version does not count as newer.
 */
#include "version.h"

#include <algorithm>
#include <charconv>

namespace tessivo::shell::detail {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refuses signs, blanks, empty text and leading zeros ("01"), and also a number too large for
// unsigned long, which from_chars reports as an error.
std::optional<unsigned long> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) {
    return std::nullopt;
  }
  unsigned long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = s.find(sep, start);
    // Empty parts are kept, so "1..2" gives "1", "" and "2", and the callers can refuse them.
    parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) {
      return parts;
    }
    start = end + 1;
  }
}

int compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // With equal signs of being numbers, the longer one is larger: "9" sorts before "10", which a
    // text compare would reverse. Nothing is converted, so long numbers cannot overflow.
    if (a.size() != b.size()) {
      return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (na != nb) {
    return na ? -1 : 1; // numeric identifiers sort first
  }
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

int compare(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // With equal core numbers a release beats its prereleases: 1.0.0 is newer than 1.0.0-rc.1.
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  const size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (size_t i = 0; i < n; ++i) {
    if (int c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) {
      return c;
    }
  }
  if (a.prerelease.size() == b.prerelease.size()) {
    return 0;
  }
  // When all shared identifiers are equal the longer list is newer: beta sorts before beta.1.
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

} // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) {
    text.remove_prefix(1);
  }
  // Build metadata goes first, so that a dash inside it does not start a prerelease: "1.0.0+a-b"
  // is plain 1.0.0.
  text = text.substr(0, text.find('+'));
  std::string_view pre;
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    // A dash with nothing after it ("1.2.3-") is an error, not a release; past this point an empty
    // `pre` means there was no dash.
    if (pre.empty()) {
      return std::nullopt;
    }
  }
  auto core = split(text, '.');
  if (core.size() != 3) {
    return std::nullopt;
  }
  auto ma = number(core[0]), mi = number(core[1]), pa = number(core[2]);
  if (!ma || !mi || !pa) {
    return std::nullopt;
  }
  SemVer v{*ma, *mi, *pa, {}};
  if (!pre.empty()) {
    for (auto id : split(pre, '.')) {
      if (id.empty()) {
        return std::nullopt;
      }
      v.prerelease.emplace_back(id);
    }
  }
  return v;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  auto a = parse_semver(candidate), b = parse_semver(current);
  return a && b && compare(*a, *b) > 0;
}

} // namespace tessivo::shell::detail
