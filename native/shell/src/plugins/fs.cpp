/*
 * Runs the page's file commands: run_fs_command looks the name up in a table and calls its handler
 * with the JSON arguments and the scope. The scope turns a path into a Located, which carries a
 * folder handle, the entry's name and an error number, and the handlers work on that handle and
 * name. A refusal by the scope is a failed Result, while trouble on the way to the entry sits in
 * `error`, which has to be checked before the handle is used. Commands with nothing to tell answer
 * null.
 */
#include "fs.h"

#include "core/args.h"
#include "core/atomic_file.h"
#include "core/base64.h"
#include "fs_guarded.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

// Every entry is reached through the folder handle that `ScopeChecker::locate` checked, never by
// its name again, so a folder swapped for a link meanwhile cannot redirect the work.

std::string os_error(const std::string& what, const fs::path& path, int err) {
  return "failed to " + what + " " + path.string() + ": " + std::strerror(err);
}

// The default mode suits commands that work on what a link points to; exists, remove and rename
// pass Resolve::Location to work on the link itself.
Result<Located> located_arg(const Json& args, const std::string& key, const std::string& command,
                            const ScopeChecker& scope, Resolve mode = Resolve::Target) {
  auto p = arg<std::string>(args, key, command);
  if (!p) {
    return p.failure();
  }
  return scope.locate(p.value(), mode);
}

Result<Json> exists(const Json& args, const ScopeChecker& scope) {
  auto at = located_arg(args, "path", "exists", scope, Resolve::Location);
  if (!at) {
    return at.failure();
  }
  struct stat st {};
  const auto& a = at.value();
  // The entry itself is asked about, so a dangling link exists. An error on the way to it gives
  // false, while a path the scope refuses has already failed above.
  return Json(a.error == 0 &&
              ::fstatat(a.dir.get(), a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
}

Result<void> make_directory(const Located& at, bool existing_ok) {
  if (at.error != 0) {
    return make_error(os_error("create directory", at.path, at.error));
  }
  if (::mkdirat(at.dir.get(), at.name.c_str(), 0777) == 0) {
    return {};
  }
  // Kept at once, since the fstatat below may overwrite errno and the message has to tell why
  // mkdirat failed.
  const int err = errno;
  struct stat st {};
  // With existing_ok a folder already there counts as made, also when another program made it a
  // moment ago. The flags of 0 follow links, so a link to a folder passes too; a plain file of
  // that name still fails with EEXIST.
  if (err == EEXIST && existing_ok && ::fstatat(at.dir.get(), at.name.c_str(), &st, 0) == 0 &&
      S_ISDIR(st.st_mode)) {
    return {};
  }
  return make_error(os_error("create directory", at.path, err));
}

// Creates the missing folders one at a time, each beneath the one before.
Result<void> make_directories(const std::string& path, const ScopeChecker& scope, int depth) {
  auto at = scope.locate(path);
  if (!at) {
    return at.failure();
  }
  // ENOENT tells that a folder on the way is missing. For /v/a/b with only /v present, the inner
  // call makes /v/a, and the second locate then finds the folder in which b is made. The depth
  // limit ends the recursion when ENOENT persists; make_directory then reports it.
  if (at.value().error == ENOENT && depth < 256) {
    auto parent = make_directories(fs::path(path).parent_path().string(), scope, depth + 1);
    if (!parent) {
      return parent;
    }
    at = scope.locate(path);
    if (!at) {
      return at.failure();
    }
  }
  return make_directory(at.value(), true);
}

Result<Json> mkdir(const Json& args, const ScopeChecker& scope) {
  auto p = arg<std::string>(args, "path", "mkdir");
  if (!p) {
    return p.failure();
  }
  Result<void> made;
  if (option_flag(args, "recursive")) {
    // The recursion cuts off one component at a time, so "." and ".." are folded first: /v/a/../b
    // becomes /v/b, and no folder a is made on the way.
    made = make_directories(fs::path(p.value()).lexically_normal().string(), scope, 0);
  } else {
    auto at = scope.locate(p.value());
    if (!at) {
      return at.failure();
    }
    made = make_directory(at.value(), false);
  }
  if (!made) {
    return made.failure();
  }
  return Json(nullptr);
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

DirHandle open_dir(UniqueFd fd) {
  // fdopendir owns the descriptor only once it succeeds, hence the release after it; from then on
  // closedir closes it. An empty fd skips the call, which leaves the errno of the failed open for
  // the caller's message.
  DIR* d = fd ? ::fdopendir(fd.get()) : nullptr;
  if (d != nullptr) {
    fd.release();
  }
  return DirHandle(d);
}

Result<Json> read_dir(const Json& args, const ScopeChecker& scope) {
  auto at = located_arg(args, "path", "read_dir", scope);
  if (!at) {
    return at.failure();
  }
  const auto& a = at.value();
  if (a.error != 0) {
    return make_error(os_error("read directory", a.path, a.error));
  }
  auto dir = open_dir(open_located(a, O_RDONLY | O_DIRECTORY));
  if (!dir) {
    return make_error(os_error("read directory", a.path, errno));
  }
  const int dfd = ::dirfd(dir.get());
  Json entries = Json::array();
  // readdir returns null both at the end and on failure, and only errno tells the two apart. It is
  // therefore zeroed here and again after work in the loop that may have set it.
  errno = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct stat lst {
    }, st{};
    const bool listed = ::fstatat(dfd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0;
    // Leftovers of writes cut short by a kill go where the folder is next looked at (the vault's
    // folders at every start).
    if (listed && is_stale_temp(name, lst)) {
      ::unlinkat(dfd, e->d_name, 0);
      errno = 0;
      continue;
    }
    const bool link = listed && S_ISLNK(lst.st_mode);
    // The kind of a link's target is told, as a listing does; its content is reached only
    // through a later, checked call.
    const bool known = link ? ::fstatat(dfd, e->d_name, &st, 0) == 0 : listed;
    // For anything but a link the first stat already tells the kind. A dangling link ends up with
    // `known` false and is listed as a symlink that is neither file nor folder.
    if (!link) {
      st = lst;
    }
    entries.push_back({{"name", name},
                       {"isDirectory", known && S_ISDIR(st.st_mode)},
                       {"isFile", known && S_ISREG(st.st_mode)},
                       {"isSymlink", link}});
    errno = 0;
  }
  if (errno != 0) {
    return make_error(os_error("read directory", a.path, errno));
  }
  return entries;
}

Result<Json> read_file(const Json& args, const ScopeChecker& scope, bool text) {
  auto at = located_arg(args, "path", text ? "read_text_file" : "read_file", scope);
  if (!at) {
    return at.failure();
  }
  const auto& a = at.value();
  if (a.error != 0) {
    return make_error(os_error("read file", a.path, a.error));
  }
  // Non-blocking open, so that a FIFO placed in the vault cannot hold the file thread.
  UniqueFd fd = open_located(a, O_RDONLY | O_NONBLOCK);
  if (!fd) {
    return make_error(os_error("read file", a.path, errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return make_error(os_error("read file", a.path, errno));
  }
  // Opening a folder read-only succeeds, so the kind is checked on the open handle, where the name
  // can no longer come to mean something else. A folder answers EISDIR, a FIFO or device EINVAL.
  if (!S_ISREG(st.st_mode)) {
    return make_error(os_error("read file", a.path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  auto bytes = read_whole_fd(fd.get(), a.path);
  if (!bytes) {
    return bytes.failure();
  }
  // Invalid UTF-8 in a text file is replaced when the reply is encoded.
  return text ? Json(std::move(bytes.value())) : Json(base64_encode(bytes.value()));
}

Result<Json> write_file(const Json& args, const ScopeChecker& scope, bool text) {
  const std::string command = text ? "write_text_file" : "write_file";
  auto at = located_arg(args, "path", command, scope);
  if (!at) {
    return at.failure();
  }
  auto data = arg<std::string>(args, "data", command);
  if (!data) {
    return data.failure();
  }
  std::string bytes = std::move(data.value());
  // Binary data arrives as base64 and is decoded before the file is touched, so malformed input
  // leaves the old content as it was.
  if (!text) {
    auto decoded = base64_decode(bytes);
    if (!decoded) {
      return make_error(invalid_args("data", command, decoded.error()));
    }
    bytes = std::move(decoded.value());
  }
  const auto& a = at.value();
  if (a.error != 0) {
    return make_error(os_error("write file", a.path, a.error));
  }
  auto written = write_file_atomic_at(a.dir.get(), a.name, a.path, bytes);
  if (!written) {
    return written.failure();
  }
  return Json(nullptr);
}

// Removes a folder's content through its handle; a folder swapped for a link meanwhile is
// removed as the link it now is.
int remove_tree_at(int parent, const std::string& name, int depth) {
  UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // With O_DIRECTORY and O_NOFOLLOW a link or a plain file fails with one of these two errors,
    // and its name alone is removed. Other errors, such as a missing permission, are passed up.
    if (errno == ELOOP || errno == ENOTDIR) {
      return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
    }
    return errno;
  }
  // Each level keeps its folder handle open while the levels below run, so the depth is bounded.
  // The starting folder is depth 0; a folder at depth 257 is refused, and what was removed before
  // that stays removed.
  if (depth > 256) {
    return ELOOP;
  }
  auto dir = open_dir(std::move(fd));
  if (!dir) {
    return errno;
  }
  const int dfd = ::dirfd(dir.get());
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string child = e->d_name;
    if (child == "." || child == "..") {
      continue;
    }
    struct stat st {};
    if (::fstatat(dfd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno;
    }
    // The kind comes from a stat that does not follow links, so a link to a folder is unlinked
    // here and its target is not entered. The first error ends the whole removal.
    const int err = S_ISDIR(st.st_mode)                      ? remove_tree_at(dfd, child, depth + 1)
                    : ::unlinkat(dfd, child.c_str(), 0) == 0 ? 0
                                                             : errno;
    if (err != 0) {
      return err;
    }
  }
  dir.reset();
  // AT_REMOVEDIR takes only an empty folder: an entry added by another program in the meantime
  // makes this fail with ENOTEMPTY.
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

Result<Json> remove(const Json& args, const ScopeChecker& scope) {
  // A link is removed itself, never what it points to.
  auto at = located_arg(args, "path", "remove", scope, Resolve::Location);
  if (!at) {
    return at.failure();
  }
  const auto& a = at.value();
  struct stat st {};
  if (a.error != 0 || ::fstatat(a.dir.get(), a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return make_error(os_error("remove", a.path, ENOENT));
  }
  int err = 0;
  // A folder without the recursive flag falls to the plain unlinkat below, which succeeds only
  // when the folder is empty. A link to a folder is not S_ISDIR here and goes that way too,
  // whatever the flag says.
  if (S_ISDIR(st.st_mode) && option_flag(args, "recursive")) {
    err = remove_tree_at(a.dir.get(), a.name, 0);
  } else if (::unlinkat(a.dir.get(), a.name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
    err = errno;
  }
  if (err != 0) {
    return make_error(os_error("remove", a.path, err));
  }
  return Json(nullptr);
}

Result<Json> rename(const Json& args, const ScopeChecker& scope) {
  auto from = located_arg(args, "oldPath", "rename", scope, Resolve::Location);
  if (!from) {
    return from.failure();
  }
  auto to = located_arg(args, "newPath", "rename", scope, Resolve::Location);
  if (!to) {
    return to.failure();
  }
  const auto& f = from.value();
  const auto& t = to.value();
  // The first path's error wins when both have one, and the message names the old path in either
  // case.
  const int err = f.error != 0 ? f.error : t.error;
  if (err != 0) {
    return make_error(os_error("rename", f.path, err));
  }
  // An existing file at the new name is replaced in one step, as rename does; between two file
  // systems the call fails with EXDEV.
  if (::renameat(f.dir.get(), f.name.c_str(), t.dir.get(), t.name.c_str()) != 0) {
    return make_error(os_error("rename", f.path, errno));
  }
  return Json(nullptr);
}

using FsCommand = Result<Json> (*)(const Json&, const ScopeChecker&);

// Built at the first call and unchanged afterwards. The keys view string literals, so the names
// that fs_command_names hands out stay valid for the program's whole life. The lambdas fix the
// text flag, so that each pair of commands shares one function.
const std::map<std::string_view, FsCommand>& fs_commands() {
  static const std::map<std::string_view, FsCommand> table{
      {"exists", exists},
      {"mkdir", mkdir},
      {"read_dir", read_dir},
      {"read_file", [](const Json& a, const ScopeChecker& s) { return read_file(a, s, false); }},
      {"read_text_file",
       [](const Json& a, const ScopeChecker& s) { return read_file(a, s, true); }},
      {"read_text_file_stamped", read_text_file_stamped},
      {"write_text_file_unless_changed", write_text_file_unless_changed},
      {"write_file", [](const Json& a, const ScopeChecker& s) { return write_file(a, s, false); }},
      {"write_text_file",
       [](const Json& a, const ScopeChecker& s) { return write_file(a, s, true); }},
      {"remove", remove},
      {"rename", rename},
  };
  return table;
}

} // namespace

std::vector<std::string_view> fs_command_names() {
  std::vector<std::string_view> names;
  for (const auto& [name, command] : fs_commands()) {
    names.push_back(name);
  }
  return names;
}

std::optional<Result<Json>> run_fs_command(const std::string& command, const Json& args,
                                           const ScopeChecker& scope) {
  auto it = fs_commands().find(command);
  if (it == fs_commands().end()) {
    return std::nullopt;
  }
  return it->second(args, scope);
}

} // namespace tessivo::shell::detail
