#include "fs.h"

#include "../args.h"
#include "../atomic_file.h"
#include "../base64.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

std::string os_error(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return "failed to " + what + " " + path.string() + ": " + ec.message();
}

Result<fs::path> path_arg(const Json& args, const std::string& key, const std::string& command,
                          const ScopeChecker& scope, Resolve mode = Resolve::Target) {
  auto p = arg<std::string>(args, key, command);
  if (!p) {
    return make_error(p.error());
  }
  return scope.path(p.value(), mode);
}

Result<Json> exists(const Json& args, const ScopeChecker& scope) {
  auto p = path_arg(args, "path", "exists", scope, Resolve::Location);
  if (!p) {
    return make_error(p.error());
  }
  std::error_code ec;
  return Json(fs::exists(p.value(), ec));
}

Result<Json> mkdir(const Json& args, const ScopeChecker& scope) {
  auto p = path_arg(args, "path", "mkdir", scope);
  if (!p) {
    return make_error(p.error());
  }
  std::error_code ec;
  if (option_flag(args, "recursive")) {
    fs::create_directories(p.value(), ec);
  } else if (!fs::create_directory(p.value(), ec) && !ec) {
    ec = std::make_error_code(std::errc::file_exists);
  }
  if (ec) {
    return make_error(os_error("create directory", p.value(), ec));
  }
  return Json(nullptr);
}

Result<Json> read_dir(const Json& args, const ScopeChecker& scope) {
  auto p = path_arg(args, "path", "read_dir", scope);
  if (!p) {
    return make_error(p.error());
  }
  std::error_code ec;
  Json entries = Json::array();
  fs::directory_iterator it(p.value(), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const auto lst = it->symlink_status(sec);
    const auto st = it->status(sec);
    entries.push_back({{"name", it->path().filename().string()},
                       {"isDirectory", fs::is_directory(st)},
                       {"isFile", fs::is_regular_file(st)},
                       {"isSymlink", fs::is_symlink(lst)}});
  }
  if (ec) {
    return make_error(os_error("read directory", p.value(), ec));
  }
  return entries;
}

Result<Json> read_file(const Json& args, const ScopeChecker& scope, bool text) {
  auto p = path_arg(args, "path", text ? "read_text_file" : "read_file", scope);
  if (!p) {
    return make_error(p.error());
  }
  auto bytes = read_whole_file(p.value());
  if (!bytes) {
    return make_error(bytes.error());
  }
  // Invalid UTF-8 in a text file is replaced when the reply is encoded.
  return text ? Json(std::move(bytes.value())) : Json(base64_encode(bytes.value()));
}

Result<Json> write_file(const Json& args, const ScopeChecker& scope, bool text) {
  const std::string command = text ? "write_text_file" : "write_file";
  auto p = path_arg(args, "path", command, scope);
  if (!p) {
    return make_error(p.error());
  }
  auto data = arg<std::string>(args, "data", command);
  if (!data) {
    return make_error(data.error());
  }
  std::string bytes = std::move(data.value());
  if (!text) {
    auto decoded = base64_decode(bytes);
    if (!decoded) {
      return make_error(invalid_args("data", command, decoded.error()));
    }
    bytes = std::move(decoded.value());
  }
  auto written = write_file_atomic(p.value(), bytes);
  if (!written) {
    return make_error(written.error());
  }
  return Json(nullptr);
}

Result<Json> remove(const Json& args, const ScopeChecker& scope) {
  // A link is removed itself, never what it points to.
  auto p = path_arg(args, "path", "remove", scope, Resolve::Location);
  if (!p) {
    return make_error(p.error());
  }
  std::error_code ec;
  const auto st = fs::symlink_status(p.value(), ec);
  if (ec || !fs::exists(st)) {
    return make_error(
        os_error("remove", p.value(), std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  if (fs::is_directory(st) && option_flag(args, "recursive")) {
    fs::remove_all(p.value(), ec);
  } else {
    fs::remove(p.value(), ec);
  }
  if (ec) {
    return make_error(os_error("remove", p.value(), ec));
  }
  return Json(nullptr);
}

Result<Json> rename(const Json& args, const ScopeChecker& scope) {
  auto from = path_arg(args, "oldPath", "rename", scope, Resolve::Location);
  if (!from) {
    return make_error(from.error());
  }
  auto to = path_arg(args, "newPath", "rename", scope, Resolve::Location);
  if (!to) {
    return make_error(to.error());
  }
  std::error_code ec;
  fs::rename(from.value(), to.value(), ec);
  if (ec) {
    return make_error(os_error("rename", from.value(), ec));
  }
  return Json(nullptr);
}

} // namespace

std::optional<Result<Json>> run_fs_command(const std::string& command, const Json& args,
                                           const ScopeChecker& scope) {
  if (command == "exists") {
    return exists(args, scope);
  }
  if (command == "mkdir") {
    return mkdir(args, scope);
  }
  if (command == "read_dir") {
    return read_dir(args, scope);
  }
  if (command == "read_file") {
    return read_file(args, scope, false);
  }
  if (command == "read_text_file") {
    return read_file(args, scope, true);
  }
  if (command == "write_file") {
    return write_file(args, scope, false);
  }
  if (command == "write_text_file") {
    return write_file(args, scope, true);
  }
  if (command == "remove") {
    return remove(args, scope);
  }
  if (command == "rename") {
    return rename(args, scope);
  }
  return std::nullopt;
}

} // namespace tessivo::shell::detail
