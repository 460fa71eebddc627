/*
 * Answers two families of calls, path helpers and questions about the app's identity, each from
 * its own table of functions. The run_ functions look a name up and return an empty optional when
 * their table lacks it, which keeps "not mine" apart from a command that ran and failed. Path work
 * is done on the text alone, without checking that anything exists on disk; only "resolve" may
 * also need the current directory.
 */
#include "core.h"

#include "core/args.h"

#include <filesystem>
#include <glib.h>
#include <map>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

// The variable counts only when it holds an absolute path. With XDG_CACHE_HOME unset, empty or
// "cache", a home of /home/u gives /home/u/.cache.
std::string env_dir(const char* var, const std::string& home, const char* fallback) {
  const char* v = std::getenv(var);
  return v != nullptr && v[0] == '/' ? std::string(v) : home + "/" + fallback;
}

Result<Json> resolve_directory(const Json& args, const KnownDirs& dirs) {
  auto which = arg<std::string>(args, "directory", "resolve_directory");
  if (!which) {
    return make_error(which.error());
  }
  const std::string& d = which.value();
  if (d == "appData" || d == "appLocalData") {
    return Json(dirs.app_data);
  }
  if (d == "home") {
    return Json(dirs.home);
  }
  if (d == "download") {
    return Json(dirs.download);
  }
  if (d == "desktop") {
    return Json(dirs.desktop);
  }
  if (d == "document") {
    return Json(dirs.document);
  }
  if (d == "data" || d == "localData") {
    // The parent of the app's own folder: /home/u/.local/share/app gives /home/u/.local/share.
    return Json(fs::path(dirs.app_data).parent_path().string());
  }
  if (d == "cache") {
    return Json(env_dir("XDG_CACHE_HOME", dirs.home, ".cache"));
  }
  if (d == "config") {
    return Json(env_dir("XDG_CONFIG_HOME", dirs.home, ".config"));
  }
  if (d == "temp") {
    return Json(std::string(g_get_tmp_dir()));
  }
  return make_error("unknown directory: " + d);
}

// "/a/b/../c/" becomes "/a/c". Normalizing keeps a trailing slash, so it is cut here, except for
// the root "/", which would be left empty. An empty path gives ".".
Json normalized(const fs::path& path, const Json&) {
  auto n = path.lexically_normal().string();
  if (n.size() > 1 && n.back() == '/') {
    n.pop_back();
  }
  return Json(n.empty() ? "." : n);
}

// "/a/b" gives "/a" and a bare "file" gives an empty string. A trailing slash counts as an empty
// last name, so "/a/b/" gives "/a/b".
Json dirname(const fs::path& path, const Json&) {
  return Json(path.parent_path().string());
}

Json basename(const fs::path& path, const Json& args) {
  std::string base = path.filename().string();
  auto ext = args.find("ext");
  if (ext != args.end() && ext->is_string()) {
    const auto e = ext->get<std::string>();
    // `ext` is a plain suffix, dot included: "a.txt" with ".txt" gives "a", with "txt" it gives
    // "a.". The name must be longer than the suffix, so a file called ".txt" keeps its name.
    if (!e.empty() && base.size() > e.size() && base.ends_with(e)) {
      base.resize(base.size() - e.size());
    }
  }
  return Json(base);
}

// The last extension without its dot: "a.tar.gz" gives "gz". A name like ".profile" has none and
// gives an empty string.
Json extname(const fs::path& path, const Json&) {
  const auto e = path.extension().string();
  return Json(e.empty() ? "" : e.substr(1));
}

Json is_absolute(const fs::path& path, const Json&) {
  return Json(path.is_absolute());
}

/** A lexical helper on the call's "path". */
template <Json (*op)(const fs::path&, const Json&)>
Result<Json> on_path(const Json& args, const std::string& command, const KnownDirs&) {
  // The helper is a template argument, so each one becomes a plain function of the table's type
  // and shares this check of "path".
  auto p = arg<std::string>(args, "path", command);
  if (!p) {
    return make_error(p.error());
  }
  return op(fs::path(p.value()), args);
}

/** "join", or "resolve" (`absolute`): the call's "paths" one after the other. */
template <bool absolute>
Result<Json> join_paths(const Json& args, const std::string& command, const KnownDirs&) {
  auto parts = arg<std::vector<std::string>>(args, "paths", command);
  if (!parts) {
    return make_error(parts.error());
  }
  fs::path out;
  for (const auto& p : parts.value()) {
    // An absolute part discards what came before it: "/a" then "/b" gives "/b", while "/a" then
    // "../b" gives "/a/../b", normalized below to "/b".
    out /= p;
  }
  // An empty list counts as relative too, so "resolve" then starts from the current directory,
  // while "join" gives an empty string.
  if (absolute && out.is_relative()) {
    out = fs::current_path() / out;
  }
  return Json(out.lexically_normal().string());
}

using PathCommand = Result<Json> (*)(const Json&, const std::string&, const KnownDirs&);

const std::map<std::string_view, PathCommand>& path_commands() {
  static const std::map<std::string_view, PathCommand> table{
      {"resolve_directory", [](const Json& args, const std::string&,
                               const KnownDirs& dirs) { return resolve_directory(args, dirs); }},
      {"normalize", on_path<normalized>},
      {"dirname", on_path<dirname>},
      {"basename", on_path<basename>},
      {"extname", on_path<extname>},
      {"is_absolute", on_path<is_absolute>},
      {"join", join_paths<false>},
      {"resolve", join_paths<true>},
  };
  return table;
}

using AppCommand = Json (*)(const Identity&);

// These functions see only the identity and cannot fail. register_listener and remove_listener
// just answer null and change nothing here.
const std::map<std::string_view, AppCommand>& app_commands() {
  static const std::map<std::string_view, AppCommand> table{
      {"name", [](const Identity& identity) { return Json(identity.product_name); }},
      {"version", [](const Identity& identity) { return Json(identity.version); }},
      {"identifier", [](const Identity& identity) { return Json(identity.identifier); }},
      {"shell_version", [](const Identity&) { return Json(shell_version); }},
      {"bundle_type", [](const Identity&) { return Json("deb"); }},
      {"register_listener", [](const Identity&) { return Json(nullptr); }},
      {"remove_listener", [](const Identity&) { return Json(nullptr); }},
  };
  return table;
}

// Names come out in the map's sorted order. They are views of the literals used as keys, so they
// outlive the returned vector.
template <typename Map> std::vector<std::string_view> names_of(const Map& table) {
  std::vector<std::string_view> names;
  for (const auto& [name, command] : table) {
    names.push_back(name);
  }
  return names;
}

} // namespace

// An empty optional means the name is not in this table; an error inside the Result means the
// command is known but its arguments were refused.
std::optional<Result<Json>> run_path_command(const std::string& command, const Json& args,
                                             const KnownDirs& dirs) {
  auto it = path_commands().find(command);
  if (it == path_commands().end()) {
    return std::nullopt;
  }
  return it->second(args, command, dirs);
}

std::optional<Result<Json>> run_app_command(const std::string& command, const Json&,
                                            const Identity& identity) {
  auto it = app_commands().find(command);
  if (it == app_commands().end()) {
    return std::nullopt;
  }
  // The table's functions return bare Json, so the answer is wrapped to match run_path_command.
  return Result<Json>(it->second(identity));
}

std::vector<std::string_view> path_command_names() {
  return names_of(path_commands());
}

std::vector<std::string_view> app_command_names() {
  return names_of(app_commands());
}

} // namespace tessivo::shell::detail
