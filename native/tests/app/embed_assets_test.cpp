/*
 * Checks the Content-Security-Policy hashes of the embedded front end, from the helper functions
 * up to the generated table. The first two tests pin the hash format and the inline-script scanner
 * on literal input. The later ones use those same helpers to recompute, from the unpacked assets,
 * what the table should already hold, so their result is only as good as the literal cases before
 * them.
 */
#include "assets/asset_table.h"
#include "assets/serve_asset.h"
#include "inline_scripts.h"
#include "script_hash.h"

#include <gtest/gtest.h>
#include <set>

namespace tessivo {
namespace {

using embed::csp_sha256_source;
using embed::inline_script_bodies;

TEST(ScriptHash, IsTheQuotedBase64Sha256) {
  // Known SHA-256 digests of "" and "abc".
  EXPECT_EQ(csp_sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(csp_sha256_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // The length is fixed whatever the input: 8 characters for the opening quote and "sha256-", 44
  // for the Base64 of 32 bytes, 1 for the closing quote, 53 together.
  EXPECT_EQ(csp_sha256_source("x").size(), 53u);
}

// Bodies must come back verbatim and in document order, because a browser hashes the exact text:
// the newlines around shown() stay, and an empty element still yields one empty body.
TEST(InlineScripts, FindsOnlyScriptsWithoutSrc) {
  struct Case {
    const char* html;
    std::vector<std::string> bodies;
  };
  const Case cases[] = {
      {R"(<script type="module" crossorigin src="/assets/index-x.js"></script>)", {}},
      {"<script>a()</script><SCRIPT type=module>b()</SCRIPT >", {"a()", "b()"}},
      {"<script data-x=\"a>b\">c()</script>", {"c()"}},
      {"<script data-src='x'>d()</script>", {"d()"}},
      {"<!-- <script>hidden()</script> --><script>\n shown()\n</script>", {"\n shown()\n"}},
      {"<scripts>no</scripts><noscript>no</noscript>", {}},
      {"<script src=/a.js></script><script></script>", {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inline_script_bodies(c.html), c.bodies) << c.html;
  }
}

// The generated table of this build: every script file is hashed from its real content.
TEST(EmbeddedAssets, ScriptHashesMatchEveryEmbeddedScript) {
  const EmbeddedAssets& assets = embedded_assets();
  ASSERT_NE(assets.table.find("/index.html"), nullptr);
  std::vector<std::string> expected;
  for (const auto& entry : assets.table.entries) {
    // Entries are stored as Brotli streams, while the hash has to cover the bytes the browser
    // runs.
    auto bytes = brotli_decompress(entry.data, entry.size);
    ASSERT_TRUE(bytes.has_value()) << entry.key;
    if (entry.key.ends_with(".js")) {
      expected.push_back(csp_sha256_source(*bytes));
    }
  }
  // Without this, a table holding no script at all would pass with two empty lists.
  ASSERT_FALSE(expected.empty());
  std::vector<std::string> actual(assets.script_hashes.begin(), assets.script_hashes.end());
  // Comparing vectors pins the order as well: the hashes follow the table's key order.
  EXPECT_EQ(actual, expected);
  for (const auto& hash : actual) {
    EXPECT_EQ(hash.size(), 53u);
  }
}

TEST(EmbeddedAssets, KeysAreSortedUniqueAndFoundExactly) {
  const auto& entries = embedded_assets().table.entries;
  std::set<std::string_view> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].key.front(), '/');
    EXPECT_TRUE(seen.insert(entries[i].key).second) << entries[i].key;
    if (i > 0) {
      EXPECT_LT(entries[i - 1].key, entries[i].key);
    }
    // Compares addresses, so the lookup must return the table's own entry and not an equal one.
    EXPECT_EQ(embedded_assets().table.find(entries[i].key), &entries[i]);
  }
  EXPECT_EQ(embedded_assets().table.find("/INDEX.HTML"), nullptr);
}

TEST(EmbeddedAssets, EveryPageListsItsInlineScriptHashes) {
  const auto& assets = embedded_assets();
  bool index_listed = false;
  for (const auto& page : assets.inline_script_hashes) {
    auto html = serve_asset(assets.table, page.page);
    ASSERT_TRUE(html.has_value());
    std::vector<std::string> expected;
    for (const auto& body : inline_script_bodies(html->bytes)) {
      expected.push_back(csp_sha256_source(body));
    }
    EXPECT_EQ(std::vector<std::string>(page.hashes.begin(), page.hashes.end()), expected);
    // Remembered across the loop because an empty page list would otherwise pass unnoticed.
    index_listed = index_listed || page.page == "/index.html";
  }
  EXPECT_TRUE(index_listed);
}

} // namespace
} // namespace tessivo
