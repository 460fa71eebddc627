/*
 * Takes the program's folder from the target of /proc/self/exe, with an unreadable link giving an
 * empty path instead of an exception.
 */
#include "resource_dir.h"

#include <system_error>
#include <tessivo/shell.h>

namespace tessivo {

std::filesystem::path resource_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    return {};
  }
  return exe.parent_path();
}

std::filesystem::path app_data_dir() {
  return shell::app_data_dir("com.tessivo.app");
}

} // namespace tessivo
