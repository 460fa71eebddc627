/*
 * Turns a request path into the bytes and content type of an embedded file. serve_asset decodes
 * the path, tries a short list of keys in the table, and unpacks the first entry that is found and
 * decompresses. The last key tried is the front end's start page, so a path that names no file,
 * such as a route inside the page, still gets an answer.
 */
#include "serve_asset.h"

#include "percent_decode.h"

#include <brotli/decode.h>
#include <memory>

namespace tessivo {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

} // namespace

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) {
    return std::nullopt;
  }
  // Front-end files expand about four times; decode straight into the result, growing it only
  // when a file expands more.
  std::string out(size * 4 + 256, '\0');
  size_t written = 0;
  const uint8_t* next_in = data;
  size_t avail_in = size;
  for (;;) {
    // Worked out anew each round, because growing `out` may move its bytes; `written` is what
    // carries over.
    auto* next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
    size_t avail_out = out.size() - written;
    const size_t offered = avail_out;
    BrotliDecoderResult r = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in,
                                                          &avail_out, &next_out, nullptr);
    // The decoder lowers avail_out by what it produced. 100 input bytes start with room for 656;
    // if all of it is filled, `written` is 656 and the buffer doubles to 1312.
    written += offered - avail_out;
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after the stream's end mean this is not one stream.
      if (avail_in != 0) {
        return std::nullopt;
      }
      out.resize(written);
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt; // an error, or input ended before the stream did
  }
}

std::string content_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> k_types[] = {
      {".html", "text/html"},       {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},         {".svg", "image/svg+xml"},     {".json", "application/json"},
      {".map", "application/json"}, {".wasm", "application/wasm"}, {".png", "image/png"},
      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
      {".webp", "image/webp"},      {".ico", "image/x-icon"},      {".woff", "font/woff"},
      {".woff2", "font/woff2"},     {".ttf", "font/ttf"},          {".txt", "text/plain"},
  };
  // The dot is part of each suffix, so ".js" does not match "a.mjs" and the order of the table
  // does not matter. Case counts: "a.PNG" gets the fallback type.
  for (const auto& [ext, type] : k_types) {
    if (ends_with(key, ext)) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  // "/docs/" becomes the name "docs", which tries "/docs", "/docs.html", "/docs/index.html" and
  // then "/index.html"; "/" becomes empty and takes the start page.
  if (ends_with(request_path, "/")) {
    request_path.remove_suffix(1);
  }
  std::string name = percent_decode_lossy(request_path);
  if (name.empty()) {
    name = "index.html";
  } else if (name.front() == '/') {
    name.erase(0, 1);
  }
  const std::string candidates[] = {"/" + name, "/" + name + ".html", "/" + name + "/index.html",
                                    "/index.html"};
  for (const auto& key : candidates) {
    const AssetEntry* entry = table.find(key);
    if (entry == nullptr) {
      continue;
    }
    auto bytes = brotli_decompress(entry->data, entry->size);
    if (!bytes) {
      continue;
    }
    // The type follows the key that was found, not the request, so "/settings" answered by
    // "/index.html" is served as text/html.
    return ServedAsset{std::move(*bytes), content_type_for(entry->key), std::string(entry->key)};
  }
  // Reached only when "/index.html" itself is absent or does not decompress.
  return std::nullopt;
}

} // namespace tessivo
