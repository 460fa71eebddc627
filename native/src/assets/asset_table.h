// The front end compiled into the program: every file of its build output, Brotli-compressed.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tessivo {

/** One embedded file: its key ("/" + path inside the build output) and its Brotli stream. */
struct AssetEntry {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
};

/** Read-only, alive for the whole process. Entries are sorted by key (byte order) and unique. */
struct AssetTable {
  std::span<const AssetEntry> entries;

  /** The entry whose key equals `key` exactly, or nullptr. */
  const AssetEntry* find(std::string_view key) const;
};

/** The inline-script hashes of one page ("/index.html" → its inline <script> bodies' sources). */
struct PageScriptHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

/** What the packaging step produced from the front end's build output. */
struct EmbeddedAssets {
  AssetTable table;
  /** "'sha256-…'" of every embedded .js file, in key order. */
  std::span<const std::string_view> script_hashes;
  /** One entry per embedded .html page, in key order. */
  std::span<const PageScriptHashes> inline_script_hashes;
};

/** The front end of this build. Defined in the source that embed_assets generates. */
const EmbeddedAssets& embedded_assets();

} // namespace tessivo
