/*
 * Decides whether a path or URL from the page lies within the granted scope. For a path, locate
 * first makes it lexically normal, then locate_from expands each path entry into a folder and a
 * glob and tests the text against them. On a match it opens the folder and hands it, with the same
 * test, to locate_beneath. If that finds nothing, locate tries once more with the links resolved.
 * The path and open_in_scope functions both build on locate, while URLs are matched as plain text.
 */
#include "scope.h"

#include <cerrno>
#include <fcntl.h>
#include <glib.h>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

// GLib may return null for a folder that is not configured; that and a relative path lead to the
// fallback under home.
std::string special_dir(GUserDirectory which, const std::string& home, const char* fallback) {
  const char* dir = g_get_user_special_dir(which);
  if (dir != nullptr && dir[0] == '/') {
    return dir;
  }
  return home + "/" + fallback;
}

// Resolves links in whatever part of the path exists, and keeps the given text when that fails.
std::string canonical_or_self(const std::string& dir) {
  std::error_code ec;
  auto c = fs::weakly_canonical(dir, ec);
  return ec ? dir : c.string();
}

// The absolute, lexically normal form of a page-given path (no ".." left, no trailing "/").
std::optional<fs::path> lexical_path(const std::string& path) {
  // System calls stop at a NUL byte, so a path holding one would be checked as one name and opened
  // as another.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  auto normal = fs::path(path).lexically_normal();
  // The root "/" also has an empty filename; the second condition ends the loop there.
  while (normal.filename().empty() && normal.has_relative_path()) {
    normal = normal.parent_path(); // "/a/b/" and "/a/b/.." normalise with a trailing "/"
  }
  return normal;
}

// The leading segments of a pattern that hold no pattern character, unescaped.
fs::path literal_root(std::string_view glob) {
  fs::path root = "/";
  size_t i = 1;
  while (i < glob.size()) {
    size_t j = glob.find('/', i);
    if (j == std::string_view::npos) {
      j = glob.size();
    }
    std::string segment;
    bool literal = true;
    for (size_t k = i; k < j && literal; ++k) {
      // A backslash that ends its segment has nothing to escape and stands for itself.
      if (glob[k] == '\\' && k + 1 < j) {
        segment += glob[++k];
      } else if (glob[k] == '*' || glob[k] == '?') {
        literal = false;
      } else {
        segment += glob[k];
      }
    }
    if (!literal) {
      break;
    }
    if (j == glob.size()) {
      break; // a pattern naming one entry: its folder is the root
    }
    if (!segment.empty()) {
      root /= segment;
    }
    i = j + 1;
  }
  return root;
}

// Matches without recursion by remembering just the latest star. For "*ab" against "aab", the
// first "a" matches, then "b" fails on the second "a"; the star takes one byte and the rest
// matches from there.
bool segment_matches(std::string_view pat, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    const bool escaped = p + 1 < pat.size() && pat[p] == '\\';
    if (escaped && pat[p + 1] == text[t]) {
      p += 2;
      ++t;
    } else if (!escaped && p < pat.size() && (pat[p] == '?' || pat[p] == text[t])) {
      ++p;
      ++t;
    } else if (!escaped && p < pat.size() && pat[p] == '*') {
      // The star takes nothing at first; mark holds where the text after it would resume.
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the star takes one byte more and the pattern restarts just behind it.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  // With the text used up, stars left over match nothing, and any other remainder is a failure.
  while (p < pat.size() && pat[p] == '*') {
    ++p;
  }
  return p == pat.size();
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The views point into the argument's
// text, which must outlive them.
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
  // HOME counts when it is an absolute path; otherwise GLib supplies the folder.
  std::string home = env_home != nullptr && env_home[0] == '/' ? env_home : g_get_home_dir();
  KnownDirs d;
  d.home = home;
  d.download = special_dir(G_USER_DIRECTORY_DOWNLOAD, home, "Downloads");
  d.desktop = special_dir(G_USER_DIRECTORY_DESKTOP, home, "Desktop");
  d.document = special_dir(G_USER_DIRECTORY_DOCUMENTS, home, "Documents");
  d.app_data = app_data_dir(identifier);
  return d;
}

bool path_matches(const std::string& pattern, const std::string& path) {
  if (pattern.empty() || pattern[0] != '/' || path.empty() || path[0] != '/') {
    return false;
  }
  return segments_match(split(pattern), 0, split(path), 0);
}

// The whole URL is matched as one segment, so a star runs across slashes here, unlike in a path.
bool url_matches(const std::string& pattern, const std::string& url) {
  return !pattern.empty() && segment_matches(pattern, url);
}

// Keep these characters in step with those that segment_matches and literal_root treat as special.
std::string glob_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::vector<PatternForm> expand_pattern(const std::string& pattern, const KnownDirs& dirs) {
  if (pattern.empty() || pattern[0] != '$') {
    if (pattern.empty() || pattern[0] != '/') {
      return {};
    }
    return {{literal_root(pattern), pattern}};
  }
  const size_t end = pattern.find('/');
  // For "$HOME/x" the slash is at 5, so four characters from index 1 give "HOME". Without a slash
  // the name runs to the end.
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
  if (base == nullptr) {
    return {};
  }
  auto configured = lexical_path(*base);
  if (!configured) {
    return {};
  }
  // The folder's own name is never a pattern: "h?me" must not match "hXme".
  std::vector<PatternForm> forms;
  for (const auto& folder : {*configured, fs::path(canonical_or_self(configured->string()))}) {
    // A folder with no links on its way resolves to itself and needs no second form.
    if (forms.empty() || forms.front().root != folder) {
      std::string glob = glob_escape(folder.string());
      if (!glob.empty() && glob.back() == '/') {
        glob.pop_back(); // the root folder "/"
      }
      forms.push_back({folder, glob + rest});
    }
  }
  return forms;
}

ScopeChecker::ScopeChecker(std::vector<ScopeEntry> scope, KnownDirs dirs)
    : m_scope(std::move(scope)), m_dirs(std::move(dirs)) {}

namespace {

// The page's path with the links on its way resolved: for a path that reaches the scope through
// a link outside it (a folder of the user's linked into the home folder). Only names the start
// of the walk; everything it leads to is checked again beneath the scope's folder.
fs::path resolved_form(const fs::path& lexical, Resolve mode) {
  std::error_code ec;
  // Location keeps the last name as given, so a link there stands for itself and not for its
  // target.
  if (mode == Resolve::Location && lexical.has_relative_path()) {
    auto parent = fs::weakly_canonical(lexical.parent_path(), ec);
    return ec ? lexical : (parent / lexical.filename()).lexically_normal();
  }
  auto c = fs::weakly_canonical(lexical, ec);
  // On failure the path comes back unchanged, which tells locate that there is no second form to
  // try.
  return ec ? lexical : *lexical_path(c.string());
}

} // namespace

std::optional<Located> ScopeChecker::locate_from(const fs::path& start, Resolve mode) const {
  for (const auto& entry : m_scope) {
    if (entry.kind != ScopeEntry::Kind::Path) {
      continue;
    }
    for (const auto& form : expand_pattern(entry.pattern, m_dirs)) {
      // Both tests must hold: the path lies within the folder and its text matches the glob.
      const auto allowed = [&form](const fs::path& p) {
        return is_within(p, form.root) && path_matches(form.glob, p.string());
      };
      if (!allowed(start)) {
        continue;
      }
      // The scope's own folder is the user's configuration: a link there is followed.
      UniqueFd root(::open(form.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      // A folder that cannot be opened rules out this form alone; later forms and entries still
      // get their turn.
      if (!root) {
        continue;
      }
      auto found = locate_beneath(root.get(), form.root, start, mode, allowed);
      if (found) {
        return std::move(found.value());
      }
    }
  }
  return std::nullopt;
}

Result<Located> ScopeChecker::locate(const std::string& path, Resolve mode) const {
  auto forbidden = make_error(ErrorKind::scope_refused, "forbidden path: " + path);
  const auto lexical = lexical_path(path);
  if (!lexical) {
    return forbidden;
  }
  // The path as given goes first, so links are resolved only when it leads nowhere.
  if (auto found = locate_from(*lexical, mode)) {
    return std::move(*found);
  }
  if (const auto resolved = resolved_form(*lexical, mode); resolved != *lexical) {
    if (auto found = locate_from(resolved, mode)) {
      return std::move(*found);
    }
  }
  return forbidden;
}

Result<fs::path> ScopeChecker::path(const std::string& path, Resolve mode) const {
  auto found = locate(path, mode);
  if (!found) {
    return make_error(found.error());
  }
  return found.value().path;
}

// There are three outcomes to tell apart. A path outside the scope is an error result; a permitted
// path that carries an error number is a successful result with an empty descriptor and errno set;
// otherwise open_located gives the result.
Result<UniqueFd> open_in_scope(const ScopeChecker& scope, const std::string& path, int flags) {
  auto at = scope.locate(path);
  if (!at) {
    return make_error(at.error());
  }
  if (at.value().error != 0) {
    errno = at.value().error;
    return UniqueFd();
  }
  return open_located(at.value(), flags);
}

// One matching entry is enough; path entries are passed over, and an empty scope allows no URL.
bool ScopeChecker::url(const std::string& url) const {
  for (const auto& entry : m_scope) {
    if (entry.kind == ScopeEntry::Kind::Url && url_matches(entry.pattern, url)) {
      return true;
    }
  }
  return false;
}

} // namespace tessivo::shell::detail
