#include "child_pipes.h"

#include "io/spawn.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace tessivo::llm_bridge {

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

  // The helper lives as long as we do; it holds none of our other files open.
  auto pid = io::spawn_program(program, {}, io::SpawnOptions{{in.read, out.write, err.write}});
  ::close(in.read);
  ::close(out.write);
  ::close(err.write);
  if (!pid) {
    ::close(in.write);
    ::close(out.read);
    ::close(err.read);
    return make_error("spawn " + program.string() + ": " + pid.error());
  }
  return ChildPipes{pid.value(), in.write, out.read, err.read};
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

} // namespace tessivo::llm_bridge
