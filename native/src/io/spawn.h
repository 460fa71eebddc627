// Starting a child program: the one place that sets up what a child inherits.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <tessivo/result.h>
#include <vector>

namespace tessivo::io {

struct SpawnOptions {
  /** Descriptors that become the child's stdin, stdout and stderr; -1 gives /dev/null. */
  int std_fds[3] = {-1, -1, -1};
  /** Starts the child in a session of its own, so it outlives our terminal and process group. */
  bool new_session = false;
};

/** Starts `program` with `args` (argv[1...]), the inherited environment and working folder. The
 *  child holds none of our other files open and starts with no blocked signals and the default
 *  SIGPIPE, whatever the calling thread has. The child's id, or the system's error text. */
Result<pid_t> spawn_program(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const SpawnOptions& options);

} // namespace tessivo::io
