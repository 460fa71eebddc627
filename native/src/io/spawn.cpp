/*
 * Lists the child's descriptors, signal state and session for posix_spawn, which applies them
 * before the program starts.
 */
#include "spawn.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <system_error>

extern char** environ;

namespace tessivo::io {

Result<pid_t> spawn_program(const std::filesystem::path& program,
                            const std::vector<std::string>& args, const SpawnOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int target = 0; target < 3; ++target) {
    const int fd = options.std_fds[target];
    if (fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, fd, target);
    } else {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                       target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  // File actions run in the order they were added, so this must follow the three standard streams:
  // it closes everything from 3 up, including the descriptors they were copied from.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // Blocked and ignored signals survive an exec, so both are reset here.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) {
    flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
  }
  posix_spawnattr_setflags(&attr, flags);

  std::string path = program.string();
  std::vector<std::string> owned{path};
  owned.insert(owned.end(), args.begin(), args.end());
  // These pointers lead into owned, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& arg : owned) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  pid_t pid = -1;
  // The path is used as given, without a PATH search. The error is the return value, not errno.
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    return make_error(std::generic_category().message(rc));
  }
  return pid;
}

} // namespace tessivo::io
