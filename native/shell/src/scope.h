// File-system and address scopes: whether a path or url given by the page lies inside what a
// grant allows. Paths are checked on their canonical form, so ".." and symbolic links cannot
// lead outside.
#pragma once

#include <filesystem>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

/** The folders that "$HOME", "$DOWNLOAD", "$DESKTOP", "$DOCUMENT" and "$APPDATA" stand for. */
struct KnownDirs {
  std::string home;
  std::string download;
  std::string desktop;
  std::string document;
  std::string app_data;
};

/** The user's folders from GLib (with $HOME/Downloads etc. when the desktop names none). */
KnownDirs known_dirs(const std::string& identifier);

/** How the last component of a path is treated. */
enum class Resolve {
  Target,   // follow a final symbolic link: reading or writing the file it points to
  Location, // the entry itself: removing or renaming a link, not its target
};

/** The absolute, symlink-free form of `path`; for a path that does not exist yet, the canonical
 *  form of its deepest existing folder with the rest appended. Relative paths are refused. */
Result<std::filesystem::path> canonical_path(const std::string& path, Resolve mode);

/** Matches a canonical path against a pattern whose variables are already expanded:
 *  "**" is any number of segments (none included), "*" and "?" stay inside one segment. */
bool path_matches(const std::string& pattern, const std::string& path);

/** Glob over the whole text, "*" matching any run of characters (including "/"). */
bool url_matches(const std::string& pattern, const std::string& url);

// "$HOME/**" becomes "/home/u/**", with the folder itself canonicalised. Empty when the pattern
// names an unknown variable or a folder that is not set.
std::string expand_pattern(const std::string& pattern, const KnownDirs& dirs);

/** Checks page-given paths and urls against one command's scope. */
class ScopeChecker {
public:
  ScopeChecker(std::vector<ScopeEntry> scope, KnownDirs dirs);

  /** The canonical path to operate on, or "forbidden path: {path}". */
  Result<std::filesystem::path> path(const std::string& path, Resolve mode = Resolve::Target) const;
  /** True when some url entry matches. */
  bool url(const std::string& url) const;

private:
  std::vector<ScopeEntry> m_scope;
  KnownDirs m_dirs;
};

} // namespace tessivo::shell::detail
