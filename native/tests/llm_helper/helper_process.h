// Runs a program as a child with its standard streams on pipes and reads its output lines
// with a time limit.
#pragma once

#include "llm_bridge/child_pipes.h"

#include <chrono>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tessivo::testing {

class LineReader {
public:
  explicit LineReader(int fd) : m_fd(fd) {}

  /** The next line without its line feed, or nothing when the stream ends or the time is up. */
  std::optional<std::string> next(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto nl = m_buffer.find('\n'); nl != std::string::npos) {
        std::string line = m_buffer.substr(0, nl);
        m_buffer.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (m_ended || left.count() <= 0) {
        return std::nullopt;
      }
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        continue;
      }
      char chunk[65536];
      ssize_t n = ::read(m_fd, chunk, sizeof chunk);
      if (n <= 0) {
        m_ended = true;
      } else {
        m_buffer.append(chunk, static_cast<size_t>(n));
      }
    }
  }

  /** True when the stream ends within the limit with nothing more to read. */
  bool ends(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return !next(limit).has_value() && m_ended && m_buffer.empty();
  }

private:
  int m_fd;
  std::string m_buffer;
  bool m_ended = false;
};

class HelperProcess {
public:
  explicit HelperProcess(const std::string& program) : m_pipes(spawn(program)) {}
  ~HelperProcess() {
    close_input();
    if (m_pipes.pid > 0 && !m_reaped) {
      ::kill(m_pipes.pid, SIGKILL);
      ::waitpid(m_pipes.pid, nullptr, 0);
    }
    ::close(m_pipes.stdout_fd);
    ::close(m_pipes.stderr_fd);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool started() const { return m_pipes.pid > 0; }

  void send(const std::string& text) { (void)llm_bridge::write_all(m_pipes.stdin_fd, text); }
  void send_line(const std::string& line) { send(line + "\n"); }

  void close_input() {
    if (m_pipes.stdin_fd >= 0) {
      ::close(m_pipes.stdin_fd);
      m_pipes.stdin_fd = -1;
    }
  }

  LineReader& out() { return m_out; }
  LineReader& err() { return m_err; }

  /** Whether the process has exited right now, without waiting. */
  bool exited() {
    if (m_reaped) {
      return true;
    }
    int status = 0;
    if (::waitpid(m_pipes.pid, &status, WNOHANG) == m_pipes.pid) {
      m_reaped = true;
      m_status = status;
    }
    return m_reaped;
  }

  /** The exit status, or -1 when the process did not exit normally within the limit. */
  int exit_status(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!exited() && std::chrono::steady_clock::now() < until) {
      ::usleep(5000);
    }
    return m_reaped && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
  }

private:
  static llm_bridge::ChildPipes spawn(const std::string& program) {
    auto child = llm_bridge::spawn_with_pipes(program);
    return child ? child.value() : llm_bridge::ChildPipes{};
  }

  llm_bridge::ChildPipes m_pipes;
  LineReader m_out{m_pipes.stdout_fd};
  LineReader m_err{m_pipes.stderr_fd};
  bool m_reaped = false;
  int m_status = 0;
};

} // namespace tessivo::testing
