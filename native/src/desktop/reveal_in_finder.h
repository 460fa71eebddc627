// Showing a file or folder in the desktop's file manager.
#pragma once

#include <functional>
#include <string>
#include <tessivo/result.h>
#include <vector>

namespace tessivo {

/** The two ways of starting the file manager, so tests can stand in for the desktop. */
struct RevealLauncher {
  /** Asks the file manager to show the file selected in its folder; false when no file manager
   *  answers that request. Does not wait for the file manager. */
  std::function<bool(const std::string& file)> show_item;
  /** Starts a program by argv (no shell), does not wait for it; the error is the system's text. */
  std::function<Result<void>(const std::vector<std::string>& argv)> spawn_detached;
};

/** The desktop's launcher: the freedesktop FileManager1 ShowItems call on the session bus, and
 *  programs started through GLib with their own process group reaped for us. */
RevealLauncher system_reveal_launcher();

/** A regular file (following symbolic links) is shown selected in its folder, falling back to
 *  opening the folder with xdg-open; anything else (a folder) is opened with xdg-open. Fails with
 *  "path does not exist: {path}" when the path's metadata cannot be read. */
Result<void> reveal_in_finder(const std::string& path, const RevealLauncher& launcher);

/** reveal_in_finder with the desktop's launcher. */
Result<void> reveal_in_finder(const std::string& path);

} // namespace tessivo
