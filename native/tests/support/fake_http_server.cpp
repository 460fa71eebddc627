/*
 * Listens on a loopback port and answers HTTP requests from a table of scripted responses, one
 * connection at a time, on a thread the constructor starts. The test thread fills the table
 * through respond(), and answer() looks the path up, logs it and copies the response, all under
 * the same mutex. Sending happens after the lock is released, so a slow client does not block
 * respond() or requests(). The destructor raises the stop flag and joins the thread before it
 * closes the listener.
 */
#include "fake_http_server.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tessivo::http_testing {

namespace {

// send() may take only part of the data, so the loop advances by what was accepted. MSG_NOSIGNAL
// makes a client that has hung up show as a failed send instead of a SIGPIPE that would end the
// test process.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool send_all(int fd, const std::string& s) {
  return send_all(fd, s.data(), s.size());
}

// Chunk sizes on the wire are bare hexadecimal: a full 65,536-byte piece is announced as "10000".
std::string hex(std::size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

} // namespace

FakeResponse body_response(std::string body, Framing framing) {
  FakeResponse r;
  r.body = std::move(body);
  r.framing = framing;
  return r;
}

FakeResponse cut_response(FakeResponse response, std::size_t cut_after) {
  response.cut_after = cut_after;
  return response;
}

FakeResponse status_response(int status, std::string reason, std::string body) {
  FakeResponse r;
  r.status = status;
  r.reason = std::move(reason);
  r.body = std::move(body);
  return r;
}

FakeResponse redirect_response(std::string location) {
  FakeResponse r = status_response(302, "Found", "");
  r.location = std::move(location);
  return r;
}

FakeHttpServer::FakeHttpServer() {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname() reads back below, so several
  // servers can run side by side.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listener, 8) != 0 ||
      ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("fake server: cannot listen on loopback");
  }
  m_port = ntohs(addr.sin_port);
  // Started last, once the port is known and nothing can throw any more.
  m_thread = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  m_stop = true;
  m_thread.join();
  ::close(m_listener);
}

void FakeHttpServer::respond(const std::string& path, FakeResponse response) {
  std::lock_guard lock(m_mutex);
  m_responses[path] = std::move(response);
}

std::string FakeHttpServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string FakeHttpServer::url(const std::string& path) const {
  return base_url() + path;
}

std::vector<std::string> FakeHttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

void FakeHttpServer::serve() {
  while (!m_stop) {
    pollfd pfd{m_listener, POLLIN, 0};
    // The 50 ms timeout is what lets the loop notice m_stop when no client connects.
    if (::poll(&pfd, 1, 50) <= 0) {
      continue;
    }
    int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      answer(client);
      ::close(client);
    }
  }
}

void FakeHttpServer::answer(int client) {
  std::string head;
  char buf[4096];
  // The head may arrive in several reads. A client that leaves before the blank line gets no
  // answer and is not logged.
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(client, buf, sizeof buf, 0);
    if (n <= 0) {
      return;
    }
    head.append(buf, static_cast<std::size_t>(n));
  }
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from position
  // 4.
  auto first = head.find(' ');
  auto second = head.find(' ', first + 1);
  std::string path = head.substr(first + 1, second - first - 1);

  FakeResponse response = status_response(404, "Not Found", "Entry not found");
  {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(path);
    if (auto it = m_responses.find(path); it != m_responses.end()) {
      // A copy, so respond() may replace the entry while this answer is still being sent.
      response = it->second;
    }
  }

  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  out += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
  if (!response.location.empty()) {
    out += "Location: " + response.location + "\r\n";
  }
  const bool chunked = response.framing == Framing::chunked;
  if (response.framing == Framing::length) {
    // Announces the whole body even when cut_after is set, which is how the client can tell that
    // the transfer broke off.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  } else if (chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  }
  out += "\r\n";
  if (!send_all(client, out)) {
    return;
  }

  const std::size_t size = response.cut_after.value_or(response.body.size());
  const std::size_t piece = 64 * 1024;
  for (std::size_t at = 0; at < size; at += piece) {
    std::size_t n = std::min(piece, size - at);
    bool ok = !chunked
                  ? send_all(client, response.body.data() + at, n)
                  : send_all(client, hex(n) + "\r\n") &&
                        send_all(client, response.body.data() + at, n) && send_all(client, "\r\n");
    if (!ok) {
      return;
    }
  }
  // A cut chunked body goes without its closing zero chunk, so it cannot pass for a complete one.
  if (chunked && !response.cut_after) {
    send_all(client, "0\r\n\r\n");
  }
  ::shutdown(client, SHUT_WR);
}

} // namespace tessivo::http_testing
