/*
 * Replaces files by way of a temporary sibling and reads files whole, using plain POSIX calls
 * whose failures become error texts. The order of the write matters: mode and contents are
 * complete and flushed before the rename makes them visible under the target name.
 */
#include "atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivo::shell::detail {

namespace {

std::string failure(const std::filesystem::path& path, int err) {
  return "failed to write file " + path.string() + ": " + std::strerror(err);
}

} // namespace

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const auto dir = path.parent_path();
  // The temporary file shares the target's folder because rename cannot cross file systems. For
  // "a.json" the template is ".a.json.tmp-XXXXXX", and mkostemp fills in the X's.
  std::string tmp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    return make_error(failure(path, errno));
  }
  // Only for use while fd is open; the steps after close do their own unlink. The error number
  // comes in by value because close and unlink may overwrite errno.
  const auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return make_error(failure(path, err));
  };

  struct stat st {};
  // mkostemp creates the file as 0600, so the mode must be set explicitly. A new file gets 0644,
  // which fchmod applies without regard to the umask.
  mode_t mode = 0644;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  }
  if (::fchmod(fd, mode) != 0) {
    return fail(errno);
  }

  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop continues from the count done.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    return fail(errno);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return make_error(failure(path, err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return make_error(failure(path, err));
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return make_error("failed to read file " + path.string() + ": " + std::strerror(errno));
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int err = errno;
      ::close(fd);
      return make_error("failed to read file " + path.string() + ": " + std::strerror(err));
    }
    if (n == 0) {
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

} // namespace tessivo::shell::detail
