#include "child_pipes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace tessivo::apple_llm {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

void close_pipe(Pipe& p) {
  if (p.read >= 0) {
    ::close(p.read);
  }
  if (p.write >= 0) {
    ::close(p.write);
  }
  p = {};
}

bool open_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  p = {fds[0], fds[1]};
  return true;
}

} // namespace

Result<ChildPipes> spawn_with_pipes(const std::filesystem::path& program) {
  Pipe in, out, err;
  if (!open_pipe(in)) {
    return make_error("no stdin");
  }
  if (!open_pipe(out)) {
    close_pipe(in);
    return make_error("no stdout");
  }
  if (!open_pipe(err)) {
    close_pipe(in);
    close_pipe(out);
    return make_error("no stderr");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  // The helper lives as long as we do; it should hold none of our other files open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // The child starts with no blocked signals and the default SIGPIPE, whatever this thread has.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);

  ::close(in.read);
  ::close(out.write);
  ::close(err.write);
  if (rc != 0) {
    ::close(in.write);
    ::close(out.read);
    ::close(err.read);
    return make_error("spawn " + path + ": " + std::generic_category().message(rc));
  }
  return ChildPipes{pid, in.write, out.read, err.read};
}

Result<void> write_all(int fd, std::string_view data) {
  // Block SIGPIPE for this thread while writing, and swallow the one a broken pipe raises, so
  // that a helper that exited cannot take the whole program down.
  sigset_t pipe_only, old_mask;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  int failure = 0;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      failure = errno;
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }

  if (failure == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (failure != 0) {
    return make_error(std::generic_category().message(failure));
  }
  return {};
}

} // namespace tessivo::apple_llm
