/*
 * Replaces whole files through a temporary one in the same folder, and reads whole files back. The
 * path form opens the parent folder and passes the handle on, so creation, rename and removal all
 * act on one folder even if its path changes meanwhile. The order is create, set mode, write,
 * flush, close, rename, flush the folder; a failure up to the rename removes the temporary file.
 * Leftovers of a process that ended midway are recognised by name, type and age.
 */
#include "atomic_file.h"

#include "unique_fd.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessivo::shell::detail {

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempSuffix = 6;

std::string failure(const std::filesystem::path& path, int err) {
  return "failed to write file " + path.string() + ": " + std::strerror(err);
}

// Without kernel randomness the suffix comes from process id and time, shifted five more bits for
// each character. Uniqueness rests on O_EXCL at the open, not on this text.
std::string random_suffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTempSuffix] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto t =
        static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(time(nullptr));
    for (size_t i = 0; i < kTempSuffix; ++i) {
      bytes[i] = static_cast<unsigned char>(t >> (i * 5));
    }
  }
  std::string out;
  for (unsigned char b : bytes) {
    out += kChars[b % (sizeof kChars - 1)];
  }
  return out;
}

} // namespace

bool is_atomic_temp_name(std::string_view name) {
  // The last mark counts, since the target's own name may contain one. ".a.tmp-Ab12Cd" has its
  // mark at 2 and 2 + 5 + 6 = 13 characters; mark > 1 demands a name between the dot and the mark.
  const size_t mark = name.rfind(kTempMark);
  return name.size() > 1 && name[0] == '.' && mark != std::string_view::npos && mark > 1 &&
         name.size() == mark + kTempMark.size() + kTempSuffix;
}

bool is_stale_temp(std::string_view name, const struct stat& st, std::chrono::seconds age) {
  return is_atomic_temp_name(name) && S_ISREG(st.st_mode) &&
         st.st_mtime < ::time(nullptr) - static_cast<time_t>(age.count());
}

void remove_stale_temps(int dir, std::chrono::seconds age) {
  // A handle opened with O_PATH cannot be listed, so the folder is opened again through it.
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  // Names are gathered first, as removing entries during readdir may upset the listing.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(listing)) {
    struct stat st {};
    if (is_atomic_temp_name(e->d_name) && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        is_stale_temp(e->d_name, st, age)) {
      stale.emplace_back(e->d_name);
    }
  }
  for (const auto& name : stale) {
    ::unlinkat(fd, name.c_str(), 0);
  }
  ::closedir(listing);
}

Result<void> write_file_atomic_at(int dir, const std::string& name,
                                  const std::filesystem::path& shown, std::string_view bytes) {
  std::string tmp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    tmp = "." + name + std::string(kTempMark) + random_suffix();
    // Mode 0600 keeps other users out until fchmod below gives the final bits.
    fd.reset(
        ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) {
      break;
    }
  }
  if (!fd) {
    return make_error(failure(shown, errno));
  }
  const auto fail = [&](int err) {
    fd.reset();
    ::unlinkat(dir, tmp.c_str(), 0);
    return make_error(failure(shown, err));
  };

  struct stat st {};
  mode_t mode = 0644;
  // A link at the target is not a regular file, so its replacement gets 0644 and not the mode of
  // what it points to.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  }
  if (::fchmod(fd.get(), mode) != 0) {
    return fail(errno);
  }

  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd.get()) != 0) {
    return fail(errno);
  }
  // release comes first so that fail does not close the descriptor a second time.
  if (::close(fd.release()) != 0) {
    return fail(errno);
  }
  // The rename replaces the entry itself: a link swapped in meanwhile is replaced, not followed.
  if (::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
    return fail(errno);
  }
  // Make the rename itself durable.
  UniqueFd sync_dir(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (sync_dir) {
    ::fsync(sync_dir.get());
  }
  return {};
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const auto parent = path.parent_path();
  UniqueFd dir(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    return make_error(failure(path, errno));
  }
  return write_file_atomic_at(dir.get(), path.filename().string(), path, bytes);
}

Result<std::string> read_whole_fd(int fd, const std::filesystem::path& shown) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return make_error("failed to read file " + shown.string() + ": " + std::strerror(errno));
    }
    if (n == 0) {
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    return make_error("failed to read file " + path.string() + ": " + std::strerror(errno));
  }
  return read_whole_fd(fd.get(), path);
}

} // namespace tessivo::shell::detail
