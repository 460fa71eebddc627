// Writes bytes into a pipe from a thread of its own, in pieces of a chosen size, so the reader
// sees them arrive as a child's output would.
#pragma once

#include <string>
#include <thread>
#include <unistd.h>

namespace tessivo::io::testing {

class PipeFeed {
public:
  PipeFeed(std::string bytes, size_t piece) {
    if (::pipe(m_fds) != 0) {
      m_fds[0] = m_fds[1] = -1;
      return;
    }
    m_writer = std::thread([this, bytes = std::move(bytes), piece] {
      for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min(piece, bytes.size() - at);
        const ssize_t w = ::write(m_fds[1], bytes.data() + at, n);
        if (w <= 0) {
          break;
        }
        at += static_cast<size_t>(w);
      }
      ::close(m_fds[1]);
    });
  }
  ~PipeFeed() {
    if (m_writer.joinable()) {
      m_writer.join();
    }
    if (m_fds[0] >= 0) {
      ::close(m_fds[0]);
    }
  }
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;

  int read_end() const { return m_fds[0]; }

private:
  int m_fds[2] = {-1, -1};
  std::thread m_writer;
};

} // namespace tessivo::io::testing
