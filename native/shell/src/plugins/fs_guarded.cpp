#include "fs_guarded.h"

#include "core/args.h"
#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

namespace tessivo::shell::detail {

namespace {

// A file as found: its bytes and stamp, or nothing when there is none.
struct Found {
  bool present = false;
  std::string bytes;
  std::string stamp;
};

std::string stamp_of(const struct stat& st, std::string_view bytes) {
  gchar* hash = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  const auto modified_ns =
      static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
  std::string out = std::to_string(st.st_size) + ":" + std::to_string(modified_ns) + ":" + hash;
  g_free(hash);
  return out;
}

std::string os_error(const std::string& what, const std::filesystem::path& path, int err) {
  return "failed to " + what + " " + path.string() + ": " + std::strerror(err);
}

Result<Found> read_found(const Located& at) {
  if (at.error == ENOENT) {
    return Found{};
  }
  if (at.error != 0) {
    return make_error(os_error("read file", at.path, at.error));
  }
  // Non-blocking open, so that a FIFO placed in the vault cannot hold the file thread.
  UniqueFd fd = open_located(at, O_RDONLY | O_NONBLOCK);
  if (!fd) {
    if (errno == ENOENT) {
      return Found{};
    }
    return make_error(os_error("read file", at.path, errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    return make_error(os_error("read file", at.path, errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return make_error(os_error("read file", at.path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  auto bytes = read_whole_fd(fd.get(), at.path);
  if (!bytes) {
    return bytes.failure();
  }
  Found found{true, std::move(bytes.value()), {}};
  found.stamp = stamp_of(st, found.bytes);
  return found;
}

Json text_reply(const Found& found) {
  if (!found.present) {
    return {{"text", nullptr}, {"stamp", nullptr}};
  }
  // Invalid UTF-8 is replaced when the reply is encoded; `utf8` tells the page it was.
  const bool utf8 =
      g_utf8_validate(found.bytes.data(), static_cast<gssize>(found.bytes.size()), nullptr) == TRUE;
  return {{"text", found.bytes}, {"stamp", found.stamp}, {"utf8", utf8}};
}

Result<Located> located(const Json& args, const std::string& key, const std::string& command,
                        const ScopeChecker& scope) {
  auto p = arg<std::string>(args, key, command);
  if (!p) {
    return p.failure();
  }
  return scope.locate(p.value(), Resolve::Target);
}

Result<void> write_copy(const Json& args, const ScopeChecker& scope, const std::string& bytes) {
  auto to = located(args, "copyTo", "write_text_file_unless_changed", scope);
  if (!to) {
    return to.failure();
  }
  if (to.value().error != 0) {
    return make_error(os_error("write file", to.value().path, to.value().error));
  }
  return write_file_atomic_at(to.value().dir.get(), to.value().name, to.value().path, bytes);
}

} // namespace

Result<Json> read_text_file_stamped(const Json& args, const ScopeChecker& scope) {
  auto at = located(args, "path", "read_text_file_stamped", scope);
  if (!at) {
    return at.failure();
  }
  auto found = read_found(at.value());
  if (!found) {
    return found.failure();
  }
  return text_reply(found.value());
}

Result<Json> write_text_file_unless_changed(const Json& args, const ScopeChecker& scope) {
  const std::string command = "write_text_file_unless_changed";
  auto at = located(args, "path", command, scope);
  if (!at) {
    return at.failure();
  }
  // Without data the call only checks the file against the stamp.
  const bool check_only = !args.contains("data") || args["data"].is_null();
  auto data =
      check_only ? Result<std::string>(std::string()) : arg<std::string>(args, "data", command);
  if (!data) {
    return data.failure();
  }
  auto expected = arg_or<std::string>(args, "stamp", command, "");
  if (!expected) {
    return expected.failure();
  }
  const auto& a = at.value();
  // A folder on the way that is gone (a vault moved away or unmounted) holds nothing to compare
  // with and takes no file: the page keeps its text and tries again.
  if (a.error != 0) {
    return make_error(os_error(check_only ? "check file" : "write file", a.path, a.error));
  }
  auto found = read_found(a);
  if (!found) {
    return found.failure();
  }
  const Found& now = found.value();
  // A file that appeared or changed is the user's.
  if (now.present && now.stamp != expected.value()) {
    Json reply = text_reply(now);
    reply["status"] = "changed";
    return reply;
  }
  // A file seen before and gone now was deleted or renamed by another program: writing it would
  // bring back a name the user moved it from. Only a write expecting no file makes it again.
  if (!now.present && !expected.value().empty()) {
    return Json{{"status", "gone"}, {"stamp", nullptr}};
  }
  if (check_only || (now.present && now.bytes == data.value())) {
    return Json{{"status", "same"}, {"stamp", now.present ? Json(now.stamp) : Json(nullptr)}};
  }
  if (now.present && args.contains("copyTo") && !args["copyTo"].is_null()) {
    auto copied = write_copy(args, scope, now.bytes);
    if (!copied) {
      return copied.failure();
    }
  }
  auto written = write_file_atomic_at(a.dir.get(), a.name, a.path, data.value());
  if (!written) {
    return written.failure();
  }
  struct stat st {};
  if (::fstatat(a.dir.get(), a.name.c_str(), &st, 0) != 0) {
    return make_error(os_error("write file", a.path, errno));
  }
  return Json{{"status", "written"}, {"stamp", stamp_of(st, data.value())}};
}

} // namespace tessivo::shell::detail
