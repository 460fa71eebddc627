// A static HTTP/1.1 file server on 127.0.0.1 for the updater's manifest and packages.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tessivo::updater_testing {

class ReleaseServer {
public:
  ReleaseServer();
  ~ReleaseServer();

  /** Serves `body` at `path`; without a length the body ends with the connection. */
  void put(const std::string& path, std::string body, bool announce_length = true);
  std::string url(const std::string& path) const;

private:
  struct File {
    std::string body;
    bool announce_length = true;
  };
  void serve();

  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::map<std::string, File> m_files;
  std::thread m_thread;
};

} // namespace tessivo::updater_testing
