/*
 * Tests the path from a request to the bytes of an embedded file. serve_asset decodes the percent
 * escapes, looks the name up in a sorted table, tries its fallbacks and unpacks the Brotli stream,
 * and the content type follows the file finally served. The tests run it over a small table built
 * at run time from real streams, then check percent_decode_lossy, content_type_for and
 * brotli_decompress alone.
 */
#include "asset_source_writer.h"
#include "assets/percent_decode.h"
#include "assets/serve_asset.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tessivo {
namespace {

/** A small asset table over real Brotli streams (keys sorted, as the generator writes them). */
class FixtureTable {
public:
  explicit FixtureTable(std::vector<std::pair<std::string, std::string>> files) {
    std::sort(files.begin(), files.end());
    for (auto& [key, content] : files) {
      m_keys.push_back(key);
      // The marker text is swapped for bytes that are not a Brotli stream; other content is really
      // compressed.
      m_streams.push_back(content == k_corrupt ? std::string("\x1b\xff\xff\x01garbage", 11)
                                               : embed::brotli_compress(content));
    }
    // Needs its own loop after all strings are stored: growing a vector moves its strings, and a
    // short string keeps its characters inside itself, so entries made earlier would point at
    // freed memory.
    for (size_t i = 0; i < m_keys.size(); ++i) {
      m_entries.push_back({m_keys[i], reinterpret_cast<const unsigned char*>(m_streams[i].data()),
                           m_streams[i].size()});
    }
  }
  FixtureTable(const FixtureTable&) = delete; // entries point into this object's strings
  // The entries point into this fixture's strings, so the table may be used only while the fixture
  // lives.
  AssetTable table() const { return AssetTable{m_entries}; }

  static constexpr const char* k_corrupt = "<corrupt>";

private:
  std::vector<std::string> m_keys;
  std::vector<std::string> m_streams;
  std::vector<AssetEntry> m_entries;
};

const std::string k_index = "<!doctype html><div id=\"root\"></div>";
const std::string k_script = "export const answer = 42;\n" + std::string(5000, 'x');

FixtureTable front_end() {
  // Returned as a temporary, which C++17 builds directly in the caller's variable; with the copy
  // constructor deleted, a named local could not be returned.
  return FixtureTable({
      {"/index.html", k_index},
      {"/assets/index-AbC_9-xy.js", k_script},
      {"/assets/index-AbC_9-xy.css", "body{}"},
      {"/favicon.svg", "<svg/>"},
      {"/docs.html", "docs page"},
      {"/guide/index.html", "guide page"},
      {"/\xE3\x83\xA1\xE3\x83\xA2.txt", "memo"},
      {"/bad\xEF\xBF\xBD.txt", "replaced"},
      {"/broken.js", FixtureTable::k_corrupt},
  });
}

TEST(ServeAsset, ResolvesRequestPathsToFiles) {
  auto fixture = front_end();
  struct Case {
    const char* path;
    std::string body;
    const char* type;
  };
  // Each case gives the request path, the expected body and the type. The type belongs to the file
  // served, not to the one asked for: "/broken.js" falls back to the entry page and is therefore
  // text/html.
  const Case cases[] = {
      {"/", k_index, "text/html"},
      {"", k_index, "text/html"},
      {"/index.html", k_index, "text/html"},
      {"/assets/index-AbC_9-xy.js", k_script, "text/javascript"},
      {"/assets/index-AbC_9-xy.js/", k_script, "text/javascript"},
      {"/assets/index-AbC_9-xy.css", "body{}", "text/css"},
      {"/favicon.svg", "<svg/>", "image/svg+xml"},
      // Fallbacks: name + ".html", name + "/index.html", then the entry page.
      {"/docs", "docs page", "text/html"},
      {"/guide", "guide page", "text/html"},
      {"/guide/", "guide page", "text/html"},
      {"/no/such/board", k_index, "text/html"},
      // Percent-decoded before the lookup; invalid UTF-8 becomes U+FFFD.
      {"/%E3%83%A1%E3%83%A2.txt", "memo", "text/plain"},
      {"/bad%FF.txt", "replaced", "text/plain"},
      {"/%61ssets/index-AbC_9-xy.css", "body{}", "text/css"},
      // A stream that does not decode counts as missing.
      {"/broken.js", k_index, "text/html"},
  };
  for (const auto& c : cases) {
    // Adds the path to the message of any check that fails in this round.
    SCOPED_TRACE(c.path);
    auto served = serve_asset(fixture.table(), c.path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->bytes, c.body);
    EXPECT_EQ(served->content_type, c.type);
  }
}

TEST(ServeAsset, OnlyOneTrailingSlashIsRemoved) {
  auto fixture = front_end();
  // "/favicon.svg//" → "/favicon.svg/" → no such file, and no fallback matches either.
  auto served = serve_asset(fixture.table(), "/favicon.svg//");
  ASSERT_TRUE(served.has_value());
  // Checked by key, which shows that the entry page answered and not the icon.
  EXPECT_EQ(served->key, "/index.html");
}

TEST(ServeAsset, FailsWhenNothingMatchesAndThereIsNoEntryPage) {
  // Without "/index.html" the last fallback has nothing to serve, so even "/" fails, while an
  // exact match still works.
  FixtureTable fixture(std::vector<std::pair<std::string, std::string>>{{"/assets/a.js", "a"}});
  EXPECT_FALSE(serve_asset(fixture.table(), "/").has_value());
  EXPECT_FALSE(serve_asset(fixture.table(), "/missing").has_value());
  EXPECT_TRUE(serve_asset(fixture.table(), "/assets/a.js").has_value());
}

TEST(ServeAsset, ContentTypesFollowTheServedFilesExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.html", "text/html"},
      {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.woff2", "font/woff2"},
      {"/a.json", "application/json"},
      {"/a.unknown", "application/octet-stream"},
      {"/js", "application/octet-stream"},
  };
  // An unknown extension gives the generic binary type, and so does "/js", which has no dot and
  // thus no extension.
  for (const auto& [key, type] : cases) {
    EXPECT_EQ(content_type_for(key), type) << key;
  }
}

TEST(PercentDecode, DecodesEscapesAndReplacesInvalidUtf8) {
  // The number of replacements follows how far the bytes could still be valid UTF-8. E3 83 is the
  // start of a real character, so it yields one. C0 can never start a character and AF cannot
  // stand alone, which makes two. After ED the byte A0 is not allowed, so the three surrogate
  // bytes are replaced one by one.
  const std::pair<const char*, const char*> cases[] = {
      {"/a%20b", "/a b"},
      {"/%e3%83%a1", "/\xE3\x83\xA1"},
      {"/100%", "/100%"},                       // no digits: kept
      {"/%zz%4", "/%zz%4"},                     // not hex, or cut short: kept
      {"/%C3%28", "/\xEF\xBF\xBD("},            // bad continuation byte
      {"/%E3%83", "/\xEF\xBF\xBD"},             // truncated sequence: one replacement
      {"/%C0%AF", "/\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong form
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
      {"/%F0%9F%90%99", "/\xF0\x9F\x90\x99"},                  // 🐙
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(percent_decode_lossy(in), out) << in;
  }
}

TEST(BrotliDecompress, RejectsTruncatedAndTrailingData) {
  std::string stream = embed::brotli_compress(k_script);
  auto data = reinterpret_cast<const unsigned char*>(stream.data());
  // An empty fallback cannot equal the script, so a failed decode is reported here as a mismatch.
  EXPECT_EQ(brotli_decompress(data, stream.size()).value_or(""), k_script);
  // Half a stream may already have produced output, but it is refused because the end was not
  // reached.
  EXPECT_FALSE(brotli_decompress(data, stream.size() / 2).has_value());
  // The stream itself is complete here; the four bytes after its end are what must make it fail,
  // so the given size has to match the stream exactly.
  std::string trailing = stream + "junk";
  EXPECT_FALSE(
      brotli_decompress(reinterpret_cast<const unsigned char*>(trailing.data()), trailing.size())
          .has_value());
}

} // namespace
} // namespace tessivo
