/*
 * Swaps a program file for new bytes by filling a temporary file beside it and renaming that over
 * the old name. `running_program` finds the path that `install_program` can be given, and both
 * report failure with one shared message.
 */
#include "install.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivo::shell::detail {
namespace {

// A single write may take only part of the bytes, so the loop drops what was written and goes on;
// an interrupted call is repeated.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

} // namespace

Result<std::filesystem::path> running_program() {
  std::error_code ec;
  auto path = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) {
    return make_error(k_move_failed);
  }
  return path;
}

Result<void> install_program(const std::filesystem::path& program, std::string_view bytes) {
  struct stat old_stat {};
  mode_t mode = 0755;
  if (::stat(program.c_str(), &old_stat) == 0) {
    mode = (old_stat.st_mode & 07777) | 0100; // keep the old bits, always executable by owner
  }
  // The same folder means the same file system, which rename needs. mkstemp fills in the X's
  // within `temp`, so the later rename and unlink use the real name.
  std::string temp =
      (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return make_error(k_move_failed);
  }
  // mkstemp creates the file for its owner only, hence the fchmod. The fsync comes before the
  // rename so the program's name does not lead to unwritten data after a crash.
  const bool written = write_all(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), program.c_str()) != 0) {
    ::unlink(temp.c_str());
    return make_error(k_move_failed);
  }
  // Make the rename itself durable.
  if (int dir = ::open(program.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

} // namespace tessivo::shell::detail
