/*
 * Decides whether a path or url from the page falls under a list of scope entries. A path is first
 * brought to canonical form, then compared segment by segment with each path pattern, whose
 * leading variable is expanded to a canonical folder so that both sides are written alike. A url
 * is compared as plain text with the url patterns. The first matching entry allows the request,
 * and an empty scope allows nothing.
 */
#include "scope.h"

#include <glib.h>
#include <system_error>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

// GLib gives null for a folder that is not configured; that or a relative value falls back to a
// folder under home.
std::string special_dir(GUserDirectory which, const std::string& home, const char* fallback) {
  const char* dir = g_get_user_special_dir(which);
  if (dir != nullptr && dir[0] == '/') {
    return dir;
  }
  return home + "/" + fallback;
}

std::string canonical_or_self(const std::string& dir) {
  std::error_code ec;
  auto c = fs::weakly_canonical(dir, ec);
  return ec ? dir : c.string();
}

// Resolves a path that is absolute and lexically normal. Non-existent components are kept as
// they are, and a dangling link is followed to where it would create its target.
Result<fs::path> resolve(const fs::path& p, Resolve mode, int depth) {
  // Following a link and stepping to the parent both add one to the depth, so two links that point
  // at each other end here instead of recursing for ever.
  if (depth > 40) {
    return make_error("too many levels of symbolic links: " + p.string());
  }
  std::error_code ec;
  if (!p.has_relative_path()) {
    return p; // the root
  }
  // symlink_status looks at the link itself, so a dangling link counts as present here while
  // fs::exists below reports it as missing.
  const auto st = fs::symlink_status(p, ec);
  const bool present = !ec && st.type() != fs::file_type::not_found;
  if (mode == Resolve::Target && present && fs::exists(p, ec)) {
    auto c = fs::canonical(p, ec);
    if (ec) {
      return make_error(ec.message() + ": " + p.string());
    }
    return c;
  }
  if (mode == Resolve::Target && present && fs::is_symlink(st)) {
    auto target = fs::read_symlink(p, ec);
    if (ec) {
      return make_error(ec.message() + ": " + p.string());
    }
    if (target.is_relative()) {
      target = p.parent_path() / target;
    }
    return resolve(target.lexically_normal(), Resolve::Target, depth + 1);
  }
  // Only the last component may stay unresolved, so the parent is resolved as a Target in either
  // mode. With /home/u present and "new" missing, /home/u/new/a.txt climbs to /home/u, and the
  // names "new" and "a.txt" are appended again on the way back.
  auto parent = resolve(p.parent_path(), Resolve::Target, depth + 1);
  if (!parent) {
    return parent;
  }
  return parent.value() / p.filename();
}

// Remembers the latest star and, on a mismatch, lets it take one more character and resumes just
// after it. For "a*c" and "abcc" the star takes "b", "c" matches too early with text left over, so
// the star takes "bc" and the last "c" matches.
bool segment_matches(std::string_view pat, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') {
    ++p;
  }
  return p == pat.size();
}

// Empty pieces are dropped: "/a//b/" gives "a" and "b", and "/" gives an empty list. The pieces
// are views into `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string_view::npos) {
      j = s.size();
    }
    if (j > i) {
      out.push_back(s.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

bool segments_match(const std::vector<std::string_view>& pat, size_t pi,
                    const std::vector<std::string_view>& text, size_t ti) {
  if (pi == pat.size()) {
    return ti == text.size();
  }
  if (pat[pi] == "**") {
    for (size_t k = ti; k <= text.size(); ++k) {
      if (segments_match(pat, pi + 1, text, k)) {
        return true;
      }
    }
    return false;
  }
  return ti < text.size() && segment_matches(pat[pi], text[ti]) &&
         segments_match(pat, pi + 1, text, ti + 1);
}

} // namespace

KnownDirs known_dirs(const std::string& identifier) {
  const char* env_home = std::getenv("HOME");
  std::string home = env_home != nullptr && env_home[0] == '/' ? env_home : g_get_home_dir();
  KnownDirs d;
  d.home = home;
  d.download = special_dir(G_USER_DIRECTORY_DOWNLOAD, home, "Downloads");
  d.desktop = special_dir(G_USER_DIRECTORY_DESKTOP, home, "Desktop");
  d.document = special_dir(G_USER_DIRECTORY_DOCUMENTS, home, "Documents");
  d.app_data = app_data_dir(identifier);
  return d;
}

Result<fs::path> canonical_path(const std::string& path, Resolve mode) {
  if (path.empty() || path[0] != '/') {
    return make_error("path is not absolute: " + path);
  }
  // System calls stop reading a path at a NUL, so they would act on a shorter path than the one
  // matched here.
  if (path.find('\0') != std::string::npos) {
    return make_error("path holds a NUL byte");
  }
  std::string p = path;
  // With a trailing slash the last component would be empty and resolve() could not treat it as
  // the entry; a lone "/" is kept.
  while (p.size() > 1 && p.back() == '/') {
    p.pop_back();
  }
  auto normal = fs::path(p).lexically_normal();
  if (normal.filename().empty() && normal.has_relative_path()) {
    normal = normal.parent_path(); // "/a/b/.." normalises to "/a/"
  }
  return resolve(normal, mode, 0);
}

bool path_matches(const std::string& pattern, const std::string& path) {
  // split() drops the slashes, so this is the only place where a relative text is told from an
  // absolute one.
  if (pattern.empty() || pattern[0] != '/' || path.empty() || path[0] != '/') {
    return false;
  }
  return segments_match(split(pattern), 0, split(path), 0);
}

bool url_matches(const std::string& pattern, const std::string& url) {
  return !pattern.empty() && segment_matches(pattern, url);
}

std::string expand_pattern(const std::string& pattern, const KnownDirs& dirs) {
  if (pattern.empty() || pattern[0] != '$') {
    return pattern;
  }
  const size_t end = pattern.find('/');
  const std::string var = pattern.substr(1, end == std::string::npos ? end : end - 1);
  const std::string rest = end == std::string::npos ? "" : pattern.substr(end);
  const std::string* base = nullptr;
  if (var == "HOME") {
    base = &dirs.home;
  } else if (var == "DOWNLOAD") {
    base = &dirs.download;
  } else if (var == "DESKTOP") {
    base = &dirs.desktop;
  } else if (var == "DOCUMENT") {
    base = &dirs.document;
  } else if (var == "APPDATA") {
    base = &dirs.app_data;
  }
  if (base == nullptr || base->empty() || (*base)[0] != '/') {
    return {};
  }
  return canonical_or_self(*base) + rest;
}

ScopeChecker::ScopeChecker(std::vector<ScopeEntry> scope, KnownDirs dirs)
    : m_scope(std::move(scope)), m_dirs(std::move(dirs)) {}

// Callers must use the returned path, since that is the one that was matched. A path that cannot
// be resolved gets the same error as one outside the scope.
Result<fs::path> ScopeChecker::path(const std::string& path, Resolve mode) const {
  auto canonical = canonical_path(path, mode);
  if (!canonical) {
    return make_error("forbidden path: " + path);
  }
  const std::string c = canonical.value().string();
  for (const auto& entry : m_scope) {
    if (entry.kind != ScopeEntry::Kind::Path) {
      continue;
    }
    const std::string pattern = expand_pattern(entry.pattern, m_dirs);
    if (!pattern.empty() && path_matches(pattern, c)) {
      return canonical;
    }
  }
  return make_error("forbidden path: " + path);
}

bool ScopeChecker::url(const std::string& url) const {
  for (const auto& entry : m_scope) {
    if (entry.kind == ScopeEntry::Kind::Url && url_matches(entry.pattern, url)) {
      return true;
    }
  }
  return false;
}

} // namespace tessivo::shell::detail
