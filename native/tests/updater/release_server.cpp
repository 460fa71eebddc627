/*
 * Serves in-memory files over HTTP on a loopback port from a single background thread. put()
 * stores files under the mutex, and serve() copies one out under the same mutex before sending it.
 * Each connection is read, answered and closed before the next is accepted. The destructor sets
 * the stop flag, joins the thread and only then closes the socket it polls.
 */
#include "release_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tessivo::updater_testing {
namespace {

// Gives up silently when the client has gone; MSG_NOSIGNAL keeps that from raising SIGPIPE.
void send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<size_t>(n);
  }
}

} // namespace

ReleaseServer::ReleaseServer() {
  m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_socket, 16) != 0 ||
      ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  // With no port set, the kernel chose one at bind time; it must be known before url() is used.
  m_port = ntohs(addr.sin_port);
  m_thread = std::thread([this] { serve(); });
}

ReleaseServer::~ReleaseServer() {
  m_stop = true;
  m_thread.join();
  ::close(m_socket);
}

void ReleaseServer::put(const std::string& path, std::string body, bool announce_length) {
  std::lock_guard lock(m_mutex);
  m_files[path] = File{std::move(body), announce_length};
}

std::string ReleaseServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void ReleaseServer::serve() {
  while (!m_stop) {
    pollfd p{m_socket, POLLIN, 0};
    // Wakes at least every 50 ms so that the destructor's join does not wait for another client.
    if (::poll(&p, 1, 50) <= 0) {
      continue;
    }
    int client = ::accept(m_socket, nullptr, nullptr);
    if (client < 0) {
      continue;
    }
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) {
        break;
      }
      request.append(buf, static_cast<size_t>(n));
    }
    // "GET /a HTTP/1.1" gives start 4 and length 2. With an empty request, find() + 1 wraps to 0
    // and the path comes out empty, which leads to the 404 unless a file was put there.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    File file;
    bool found = false;
    {
      std::lock_guard lock(m_mutex);
      if (auto it = m_files.find(path); it != m_files.end()) {
        file = it->second;
        found = true;
      }
    }
    if (!found) {
      send_all(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
      std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
      // Without this header, the shutdown after the body is the client's only sign that it is
      // complete.
      if (file.announce_length) {
        head += "Content-Length: " + std::to_string(file.body.size()) + "\r\n";
      }
      send_all(client, head + "\r\n" + file.body);
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
  }
}

} // namespace tessivo::updater_testing
