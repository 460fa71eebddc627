// HTTP(S) GET with libcurl for the manifest and the package. Only http and https, redirects
// included; certificates are always checked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct DownloadCallbacks {
  /** Once, before the first chunk: the announced size, if any. */
  std::function<void(std::optional<uint64_t> content_length)> on_start;
  std::function<void(size_t chunk_length)> on_chunk;
};

/** Fails with curl's own text on a transport error, or when the body passes `max_bytes`. */
Result<HttpResponse> http_get(const std::string& url, const std::string& user_agent,
                              const DownloadCallbacks& callbacks = {},
                              uint64_t max_bytes = 8u << 20);

} // namespace tessivo::shell::detail
