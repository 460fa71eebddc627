#include "core.h"

#include "core/args.h"

#include <filesystem>
#include <glib.h>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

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

Result<Json> path_string(const Json& args, const std::string& command) {
  auto p = arg<std::string>(args, "path", command);
  if (!p) {
    return make_error(p.error());
  }
  const fs::path path(p.value());
  if (command == "normalize") {
    auto n = path.lexically_normal().string();
    if (n.size() > 1 && n.back() == '/') {
      n.pop_back();
    }
    return Json(n.empty() ? "." : n);
  }
  if (command == "dirname") {
    return Json(path.parent_path().string());
  }
  if (command == "basename") {
    std::string base = path.filename().string();
    auto ext = args.find("ext");
    if (ext != args.end() && ext->is_string()) {
      const auto e = ext->get<std::string>();
      if (!e.empty() && base.size() > e.size() && base.ends_with(e)) {
        base.resize(base.size() - e.size());
      }
    }
    return Json(base);
  }
  if (command == "extname") {
    const auto e = path.extension().string();
    return Json(e.empty() ? "" : e.substr(1));
  }
  return Json(path.is_absolute()); // is_absolute
}

Result<Json> join_paths(const Json& args, const std::string& command) {
  auto parts = arg<std::vector<std::string>>(args, "paths", command);
  if (!parts) {
    return make_error(parts.error());
  }
  fs::path out;
  for (const auto& p : parts.value()) {
    out /= p;
  }
  if (command == "resolve" && out.is_relative()) {
    out = fs::current_path() / out;
  }
  return Json(out.lexically_normal().string());
}

} // namespace

std::optional<Result<Json>> run_path_command(const std::string& command, const Json& args,
                                             const KnownDirs& dirs) {
  if (command == "resolve_directory") {
    return resolve_directory(args, dirs);
  }
  if (command == "normalize" || command == "dirname" || command == "basename" ||
      command == "extname" || command == "is_absolute") {
    return path_string(args, command);
  }
  if (command == "join" || command == "resolve") {
    return join_paths(args, command);
  }
  return std::nullopt;
}

std::optional<Result<Json>> run_app_command(const std::string& command, const Json&,
                                            const Identity& identity) {
  if (command == "name") {
    return Json(identity.product_name);
  }
  if (command == "version") {
    return Json(identity.version);
  }
  if (command == "identifier") {
    return Json(identity.identifier);
  }
  if (command == "shell_version") {
    return Json(shell_version);
  }
  if (command == "bundle_type") {
    return Json("deb");
  }
  if (command == "register_listener" || command == "remove_listener") {
    return Json(nullptr);
  }
  return std::nullopt;
}

} // namespace tessivo::shell::detail
