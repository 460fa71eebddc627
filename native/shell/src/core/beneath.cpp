/*
 * Turns a path under a root into a folder handle plus a name, resolving symbolic links itself.
 * Each pass splits the path into names and walks them from the root handle, the folders in one
 * openat2 call where possible; a link rewrites the path, has it checked and starts the next pass
 * from the root. Refusals come back as an error Result, but system errors as a Located with its
 * error field set, so a caller has to test both. open_located then opens the entry through that
 * handle.
 */
#include "beneath.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <vector>

namespace fs = std::filesystem;

namespace tessivo::shell::detail {

namespace {

// The kernel's open_how (linux/openat2.h), declared here for headers that lack it.
struct OpenHow {
  std::uint64_t flags;
  std::uint64_t mode;
  std::uint64_t resolve;
};
constexpr std::uint64_t kResolveNoMagiclinks = 0x02;
constexpr std::uint64_t kResolveNoSymlinks = 0x04;
constexpr std::uint64_t kResolveBeneath = 0x08;
constexpr int kMaxLinks = 40;

// A folder beneath `dir` without passing any link, or -1 with errno; ENOSYS where the kernel
// (or a sandbox) has no openat2.
int open_dir_beneath(int dir, const std::string& rel) {
#ifdef SYS_openat2
  OpenHow how{O_PATH | O_DIRECTORY | O_CLOEXEC, 0,
              kResolveBeneath | kResolveNoSymlinks | kResolveNoMagiclinks};
  return static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
#else
  (void)dir;
  (void)rel;
  errno = ENOSYS;
  return -1;
#endif
}

// The names of `path` below `root` (which it lies in).
std::vector<std::string> components(const fs::path& path, const fs::path& root) {
  std::vector<std::string> out;
  auto it = path.begin();
  std::advance(it, std::distance(root.begin(), root.end()));
  for (; it != path.end(); ++it) {
    if (!it->empty() && *it != ".") {
      out.push_back(it->string());
    }
  }
  return out;
}

fs::path normal(const fs::path& p) {
  auto n = p.lexically_normal();
  // "/a/b/" becomes "/a/b"; "/" alone has no relative part and stays.
  if (n.filename().empty() && n.has_relative_path()) {
    n = n.parent_path(); // a trailing separator
  }
  return n;
}

Located failed(int err) {
  Located at;
  at.error = err;
  return at;
}

UniqueFd dup_fd(int fd) {
  return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

bool read_link(int link_fd, std::string& target) {
  std::string buf(256, '\0');
  for (;;) {
    // The empty name makes readlinkat read the link that link_fd itself is open on.
    const ssize_t n = ::readlinkat(link_fd, "", buf.data(), buf.size());
    if (n < 0) {
      return false;
    }
    // A completely filled buffer may hold a cut-off target, so only a shorter result counts: 256
    // bytes read into 256 means another try with 512.
    if (static_cast<size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

} // namespace

bool is_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (const auto& r : root) {
    if (r.empty()) {
      continue; // the empty last element of a root like "/a/"
    }
    // Whole names are compared, so "/ab" is not inside "/a".
    if (p == path.end() || *p != r) {
      return false;
    }
    ++p;
  }
  return true;
}

Result<Located> locate_beneath(int root_fd, const fs::path& root, const fs::path& start,
                               Resolve mode, const PathCheck& allowed, Descend descend) {
  if (!is_within(start, root)) {
    return make_error("path outside its folder: " + start.string());
  }
  fs::path path = start;
  // The pass after the fortieth link still has to find the entry; one more link there ends in
  // ELOOP.
  for (int links = 0; links <= kMaxLinks; ++links) {
    const auto parts = components(path, root);
    if (parts.empty()) {
      Located at{dup_fd(root_fd), ".", path, 0};
      return at.dir ? std::move(at) : failed(errno);
    }
    UniqueFd dir;
    size_t first = 0;
    // For the names a, b, c the kernel opens "a/b" at once and the loop below handles only c, at
    // index 2.
    if (descend == Descend::Auto && parts.size() > 1) {
      std::string rel;
      for (size_t i = 0; i + 1 < parts.size(); ++i) {
        rel += (i > 0 ? "/" : "") + parts[i];
      }
      dir.reset(open_dir_beneath(root_fd, rel));
      if (dir) {
        first = parts.size() - 1;
      } else if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) {
        return failed(errno);
      } // a link on the way, or no openat2: one step at a time below
    }
    if (!dir) {
      dir = dup_fd(root_fd);
      if (!dir) {
        return failed(errno);
      }
    }
    bool followed = false;
    for (size_t i = first; i < parts.size() && !followed; ++i) {
      const bool last = i + 1 == parts.size();
      // The entry is not looked at, so it may be a link or not exist.
      if (last && mode == Resolve::Location) {
        return Located{std::move(dir), parts[i], path, 0};
      }
      UniqueFd step(::openat(dir.get(), parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (!step) {
        if (last && errno == ENOENT) {
          return Located{std::move(dir), parts[i], path, 0}; // about to be created
        }
        return failed(errno);
      }
      struct stat st {};
      if (::fstat(step.get(), &st) != 0) {
        return failed(errno);
      }
      if (S_ISLNK(st.st_mode)) {
        // The link read is the link opened: a swap after the open cannot change it.
        std::string target;
        if (!read_link(step.get(), target)) {
          return failed(errno);
        }
        // With root /r, a link /r/a/l to "../b" and the path /r/a/l/f, this gives /r/a/../b/f and
        // then /r/b/f. The names before the link were reached without passing a link, so a leading
        // ".." can be removed as text.
        fs::path next = root;
        for (size_t k = 0; k < i; ++k) {
          next /= parts[k];
        }
        next = fs::path(target).is_absolute() ? fs::path(target) : next / target;
        for (size_t k = i + 1; k < parts.size(); ++k) {
          next /= parts[k];
        }
        next = normal(next);
        // Both tests run on each rewritten path before anything on it is opened.
        if (!is_within(next, root) || !allowed(next)) {
          return make_error("link leads outside: " + path.string());
        }
        path = next;
        followed = true;
        continue;
      }
      if (last) {
        return Located{std::move(dir), parts[i], path, 0};
      }
      if (!S_ISDIR(st.st_mode)) {
        return failed(ENOTDIR);
      }
      dir = std::move(step);
    }
  }
  return failed(ELOOP);
}

// A link put there after the lookup makes an ordinary open fail instead of being followed.
UniqueFd open_located(const Located& at, int flags, mode_t mode) {
  return UniqueFd(::openat(at.dir.get(), at.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

} // namespace tessivo::shell::detail
