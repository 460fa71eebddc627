/*
 * Fetches a URL into memory through libcurl functions taken from a table. `http_get` sets up one
 * handle and blocks while it runs; curl meanwhile calls `on_write`, which uses a shared `Transfer`
 * to collect the body, enforce the size limit and report progress. An HTTP error status still
 * counts as a result, so the caller has to check `status`.
 */
#include "http.h"

#include <memory>
#include <tessivo/libcurl.h>

namespace tessivo::shell::detail {
namespace {

// The pointers are borrowed from `http_get`, whose stack holds the struct until the transfer ends.
struct Transfer {
  const libcurl::Functions* lib = nullptr;
  CURL* curl = nullptr;
  const DownloadCallbacks* callbacks = nullptr;
  uint64_t max_bytes = 0;
  bool started = false;
  bool too_large = false;
  std::string body;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never passes the limit. With a limit of 10 and 8 bytes
  // held, a chunk of 2 fits and one of 3 stops the transfer.
  if (t->body.size() + n > t->max_bytes) {
    t->too_large = true;
    return 0; // aborts the transfer
  }
  if (!t->started) {
    t->started = true;
    if (t->callbacks->on_start) {
      // curl reports -1 for an unknown length, which reaches the callback as no value.
      curl_off_t length = -1;
      t->lib->easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      t->callbacks->on_start(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length))
                                         : std::nullopt);
    }
  }
  t->body.append(data, n);
  if (t->callbacks->on_chunk) {
    t->callbacks->on_chunk(n);
  }
  return n;
}

} // namespace

Result<HttpResponse> http_get(const std::string& url, const std::string& user_agent,
                              const DownloadCallbacks& callbacks, uint64_t max_bytes) {
  const auto loaded = libcurl::load();
  if (!loaded) {
    return make_error(loaded.error());
  }
  const libcurl::Functions& lib = *loaded.value();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(lib.easy_init(), lib.easy_cleanup);
  if (!curl) {
    return make_error("failed to start an HTTP request");
  }
  Transfer t{&lib, curl.get(), &callbacks, max_bytes, false, false, {}};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  lib.easy_setopt(c, CURLOPT_URL, url.c_str());
  lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer (under 1 byte/s for 60 s) is abandoned; a slow one is not.
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  // Keeps curl from using signals for its timeouts, which would not suit a program with several
  // threads.
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  const CURLcode code = lib.easy_perform(c);
  // Comes before the check of `code`: stopping in `on_write` also makes curl fail, and its write
  // error would hide the real reason.
  if (t.too_large) {
    return make_error("the response from " + url + " is too large");
  }
  if (code != CURLE_OK) {
    return make_error(error[0] != '\0' ? std::string(error) : lib.easy_strerror(code));
  }
  HttpResponse response;
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(t.body);
  return response;
}

} // namespace tessivo::shell::detail
