// File-system and address scopes: whether a path or url given by the page lies inside what a
// grant allows. Paths are resolved beneath the scope's folder through directory handles, so
// neither ".." nor a symbolic link (even one swapped in while a command runs) leads outside.
#pragma once

#include "beneath.h"

#include <filesystem>
#include <optional>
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

/** Matches a canonical path against a pattern whose variables are already expanded:
 *  "**" is any number of segments (none included), "*" and "?" stay inside one segment, and a
 *  backslash makes the next character literal. */
bool path_matches(const std::string& pattern, const std::string& path);

/** `text` with the pattern characters "*", "?" and "\\" made literal. */
std::string glob_escape(const std::string& text);

/** Glob over the whole text, "*" matching any run of characters (including "/"). */
bool url_matches(const std::string& pattern, const std::string& url);

// One form of a path pattern: the folder its matches lie in, and the pattern with that folder
// written literally.
struct PatternForm {
  std::filesystem::path root;
  std::string glob;
};

// "$HOME/**" gives {"/home/u", "/home/u/**"}, once as the folder is configured and once in its
// canonical form when that differs. Nothing when the pattern names an unknown variable or a
// folder that is not set.
std::vector<PatternForm> expand_pattern(const std::string& pattern, const KnownDirs& dirs);

/** Checks page-given paths and urls against one command's scope. */
class ScopeChecker {
public:
  ScopeChecker(std::vector<ScopeEntry> scope, KnownDirs dirs);

  /** The entry to operate on, found beneath the scope's folder, or "forbidden path: {path}". */
  Result<Located> locate(const std::string& path, Resolve mode = Resolve::Target) const;
  /** The link-free path `locate` finds, for handing to another program. */
  Result<std::filesystem::path> path(const std::string& path, Resolve mode = Resolve::Target) const;
  /** True when some url entry matches. */
  bool url(const std::string& url) const;

private:
  std::optional<Located> locate_from(const std::filesystem::path& start, Resolve mode) const;

  std::vector<ScopeEntry> m_scope;
  KnownDirs m_dirs;
};

/** Opens `path` with `flags` where `scope.locate` finds it; an empty handle when the entry cannot
 *  be opened (errno tells why). */
Result<UniqueFd> open_in_scope(const ScopeChecker& scope, const std::string& path, int flags);

} // namespace tessivo::shell::detail
