// Writes the C++ source that holds the embedded front end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessivo::embed {

struct EmbeddedFile {
  std::string key;        // "/" + path inside the build output
  std::string compressed; // one Brotli stream of the whole file
};

struct PageHashes {
  std::string page;                // key of the .html file
  std::vector<std::string> hashes; // its inline scripts' sources
};

/** One Brotli stream (RFC 7932) of `bytes` at the highest quality. */
std::string brotli_compress(std::string_view bytes);

/** The generated source defining tessivo::embedded_assets(). `files` and `pages` must be sorted
 *  by key; `script_hashes` are listed in that order too. */
std::string write_asset_source(const std::vector<EmbeddedFile>& files,
                               const std::vector<std::string>& script_hashes,
                               const std::vector<PageHashes>& pages);

} // namespace tessivo::embed
