// Starting a child program with its three standard streams on pipes.
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>
#include <tessivo/result.h>

namespace tessivo::llm_bridge {

/** Our ends of the child's pipes; each is close-on-exec, so no other child inherits them. */
struct ChildPipes {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

/** Starts `program` with no arguments, the inherited environment and working folder. Fails with
 *  "spawn {path}: {system error text}", or "no stdin" / "no stdout" / "no stderr" when a pipe
 *  cannot be made. */
Result<ChildPipes> spawn_with_pipes(const std::filesystem::path& program);

/** Writes all of `data`; a reader that has gone away gives the system's error text ("Broken
 *  pipe") instead of a SIGPIPE. */
Result<void> write_all(int fd, std::string_view data);

} // namespace tessivo::llm_bridge
