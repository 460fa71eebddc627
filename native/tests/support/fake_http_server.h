// A plain HTTP/1.1 server on 127.0.0.1 that answers each path with a scripted response: the
// stand-in for the sites the program downloads from (the model repository, the release site).
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessivo::http_testing {

/** How the body's end is told: Content-Length, chunks, or the connection closing. */
enum class Framing { length, chunked, until_close };

struct FakeResponse {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  Framing framing = Framing::length;
  /** Close the connection after this many body bytes (a transfer cut midway). */
  std::optional<std::size_t> cut_after;
  /** Location header (redirects). */
  std::string location;
};

/** A 200 answer with the body. */
FakeResponse body_response(std::string body, Framing framing = Framing::length);
/** The answer cut off after the first cut_after body bytes. */
FakeResponse cut_response(FakeResponse response, std::size_t cut_after);
FakeResponse status_response(int status, std::string reason, std::string body);
FakeResponse redirect_response(std::string location);

class FakeHttpServer {
public:
  FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;
  ~FakeHttpServer();

  /** Paths without a response get 404. */
  void respond(const std::string& path, FakeResponse response);
  /** "http://127.0.0.1:PORT" */
  std::string base_url() const;
  /** base_url() followed by path. */
  std::string url(const std::string& path) const;
  /** Request paths in arrival order. */
  std::vector<std::string> requests() const;

private:
  void serve();
  void answer(int client);

  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  std::map<std::string, FakeResponse> m_responses;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

} // namespace tessivo::http_testing
