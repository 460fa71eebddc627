// Serving the window's requests from the embedded front end.
#pragma once

#include "asset_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessivo {

struct ServedAsset {
  std::string bytes;        // decompressed, a fresh buffer for every request
  std::string content_type; // from the served file's extension
  std::string key;          // the table key that answered
};

/** Answers one request path (percent-encoded, as the web view gives it): one trailing "/" is
 *  dropped, the rest decoded (invalid UTF-8 replaced), the empty path names "index.html"; a
 *  missing key falls back to name + ".html", name + "/index.html", then "/index.html". A stream
 *  that does not decode counts as missing. Nothing when no candidate is found. */
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

/** "text/html", "text/javascript", "text/css", "image/svg+xml" and a few other common types by
 *  the key's extension; "application/octet-stream" for anything else. */
std::string content_type_for(std::string_view key);

/** The whole Brotli stream decoded, or nothing when it is not one complete valid stream. */
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

} // namespace tessivo
