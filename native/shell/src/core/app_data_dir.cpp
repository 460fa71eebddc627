/*
 * Derives an application's data folder from the environment without touching the disk.
 */
#include <cstdlib>
#include <tessivo/shell.h>

namespace tessivo::shell {

std::string app_data_dir(const std::string& identifier) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, as is an empty one.
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/" + identifier;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share/" + identifier;
}

} // namespace tessivo::shell
