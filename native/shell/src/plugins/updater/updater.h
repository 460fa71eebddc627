// The updater plugin ("plugin:updater|..."): checks the release manifest, downloads and
// verifies the package, and installs it over the running program. Commands and their JSON are
// described in README.md beside this file.
#pragma once

#include "manifest.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

inline constexpr const char* k_download_event = "updater://download-progress";
inline constexpr const char* k_unsigned_version =
    "the signature's trusted comment names no version";

struct UpdaterEnv {
  UpdaterConfig config;
  std::string current_version;
  /** Sent with every request ("{product}-updater"). */
  std::string user_agent;
  std::string target = platform_target();
  /** The file replaced by an install (the running program unless a test says otherwise). */
  std::function<Result<std::filesystem::path>()> program;
  /** Sends k_download_event; may be empty. */
  std::function<void(const std::string& event, const Json& payload)> emit;
};

/** Holds the pending updates found by checks (by handle id) and the verified packages that wait
 *  for their install. Thread-safe; every call blocks, so run it off the main thread. */
class UpdaterPlugin {
public:
  /** null when nothing newer is offered, else {rid, version, currentVersion, date, body}. */
  Result<Json> check(const UpdaterEnv& env);
  /** Fetches and verifies the package of handle `rid`, emitting Started/Progress/Finished. */
  Result<void> download(const UpdaterEnv& env, int rid);
  /** Installs the verified package of handle `rid`. */
  Result<void> install(const UpdaterEnv& env, int rid);

  /** nothing when `command` is not an updater command. */
  std::optional<Result<Json>> run(const std::string& command, const Json& args,
                                  const UpdaterEnv& env);

private:
  std::optional<Release> pending(int rid);

  std::mutex m_mutex;
  int m_next_rid = 1;
  std::map<int, Release> m_pending;
  std::map<int, std::string> m_downloaded;
};

} // namespace tessivo::shell::detail
