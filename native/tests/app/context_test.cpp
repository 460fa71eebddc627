/*
 * Pins down the settings the app starts from: the context built from the embedded assets, the
 * content security policy, the permission grants and the updater configuration. build_context
 * turns the assets into identity, window, icons, page lookup and policy text, while the policy
 * directives, grants and updater settings are also read straight from their own functions.
 * Expected values are written out in full here, so a new origin, scope or command has to be
 * entered in the tests as well. The updater tests change process-wide environment variables, which
 * they arrange before calling updater_config and clear afterwards or at the start.
 */
#include "context/build_context.h"
#include "context/csp.h"
#include "context/grants.h"
#include "context/updater_config.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sodium.h>

namespace tessivo {
namespace {

TEST(Context, CarriesIdentityWindowAndIcon) {
  shell::Context c = build_context(embedded_assets());
  EXPECT_EQ(c.identity.product_name, "Tessivo");
  EXPECT_EQ(c.identity.version, "0.2.1");
  EXPECT_EQ(c.identity.identifier, "com.tessivo.app");
  EXPECT_EQ(c.identity.short_name, "tessivo");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.url, "index.html");
  EXPECT_EQ(c.window.title, "Tessivo");
  EXPECT_EQ(std::make_pair(c.window.width, c.window.height), std::make_pair(1200, 760));
  EXPECT_EQ(std::make_pair(c.window.min_width, c.window.min_height), std::make_pair(900, 600));
  EXPECT_TRUE(c.dev_url.empty());

  ASSERT_EQ(c.default_icon.width, 32);
  ASSERT_EQ(c.default_icon.height, 32);
  // 32 x 32 pixels at four bytes each make 4096.
  ASSERT_EQ(c.default_icon.rgba.size(), 4096u);
  int opaque = 0;
  int clear = 0;
  // Starts at byte 3 and steps by 4, so only alpha values are read. Half-transparent edge pixels
  // count as neither opaque nor clear.
  for (size_t i = 3; i < c.default_icon.rgba.size(); i += 4) {
    opaque += c.default_icon.rgba[i] == 255;
    clear += c.default_icon.rgba[i] == 0;
  }
  // A shape on a transparent ground, as a template image needs.
  EXPECT_GT(opaque, 200);
  EXPECT_GT(clear, 200);
}

TEST(Context, OffersTheWindowIconAtEachSizeFromTheOneDrawing) {
  shell::Context c = build_context(embedded_assets());
  ASSERT_EQ(c.window_icons.size(), 3u);
  for (size_t i = 0; i < c.window_icons.size(); ++i) {
    const shell::Icon& icon = c.window_icons[i];
    // The list order is part of the check: index 0 is 32 px, 1 is 128 and 2 is 256. The size
    // assertion above keeps this index in range.
    const int size = std::array{32, 128, 256}[i];
    ASSERT_EQ(std::make_pair(icon.width, icon.height), std::make_pair(size, size));
    ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size * size * 4));
    // Scaled down to 32 px, each size covers the pixels the 32 px icon covers.
    const int block = size / 32;
    // Holds the largest difference at any one pixel, so a local mismatch is not averaged away. At
    // 128 px a block is 4 pixels wide, and 16 alpha values are averaged for one small pixel; at
    // 256 px it is 8 wide, with 64 values.
    double worst = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        double alpha = 0;
        for (int by = 0; by < block; ++by) {
          for (int bx = 0; bx < block; ++bx) {
            // Row times width plus column gives the pixel, times 4 plus 3 its alpha byte. At 128
            // px with x = 1, bx = 2 and y = by = 0, the column is 6 and the byte 27.
            alpha += icon.rgba[(static_cast<size_t>(y * block + by) * static_cast<size_t>(size) +
                                static_cast<size_t>(x * block + bx)) *
                                   4 +
                               3];
          }
        }
        alpha /= block * block;
        const double small =
            c.default_icon.rgba[(static_cast<size_t>(y) * 32 + static_cast<size_t>(x)) * 4 + 3];
        worst = std::max(worst, std::abs(alpha - small));
      }
    }
    // Allows just under a fifth of the 255 range, as edges smoothed at different sizes do not
    // average to identical values.
    EXPECT_LT(worst, 48.0) << size << " px";
  }
  // The 32 px entry must match the default icon byte for byte, colours included, where the loop
  // compares alpha alone.
  EXPECT_EQ(c.window_icons[0].rgba, c.default_icon.rgba);
}

TEST(Context, ServesTheEmbeddedFrontEndWithItsScriptHashes) {
  const auto& assets = embedded_assets();
  shell::Context c = build_context(assets);
  // A request for the root path must yield the HTML page, while its inline script hashes are filed
  // under /index.html.
  auto page = c.assets("/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_NE(page->bytes.find("id=\"root\""), std::string::npos);
  EXPECT_EQ(c.script_hashes,
            std::vector<std::string>(assets.script_hashes.begin(), assets.script_hashes.end()));
  ASSERT_EQ(c.inline_script_hashes.count("/index.html"), 1u);
}

TEST(Csp, DirectivesAndSourcesInPolicyOrder) {
  auto directives = csp_directives();
  std::vector<std::string> names;
  for (const auto& d : directives) {
    names.push_back(d.name);
  }
  // Order matters here, as the checks below pick directives by index.
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "connect-src",
                                             "style-src", "img-src", "font-src"}));
  using V = std::vector<std::string>;
  EXPECT_EQ(directives[0].sources, (V{"'self'"}));
  EXPECT_EQ(directives[1].sources, (V{"'self'"}));
  EXPECT_EQ(directives[2].sources,
            (V{"'self'", "https://api.anthropic.com", "https://api.openai.com",
               "https://generativelanguage.googleapis.com", "https://openrouter.ai",
               "http://127.0.0.1:11434", "http://localhost:11434", "https://api.unsplash.com",
               "https://huggingface.co", "https://*.huggingface.co",
               "https://cdn-lfs.huggingface.co", "https://cdn-lfs-us-1.huggingface.co",
               "https://ja.wikipedia.org", "https://en.wikipedia.org", "https://tessivo.app"}));
  EXPECT_EQ(directives[3].sources, (V{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(directives[4].sources, (V{"'self'", "data:", "blob:", "https://images.unsplash.com",
                                      "https://upload.wikimedia.org"}));
  EXPECT_EQ(directives[5].sources, (V{"'self'", "data:"}));

  std::string text = build_context(embedded_assets()).csp;
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix.
  EXPECT_EQ(text.rfind("default-src 'self'; script-src 'self'; "
                       "connect-src 'self' https://api.anthropic.com ",
                       0),
            0u);
  // The last directive ends the text without a closing semicolon.
  EXPECT_TRUE(text.ends_with("; font-src 'self' data:")) << text;
}

TEST(Grants, ListThe124CommandsOfThePageAndTheCredentialPair) {
  std::map<std::string, std::vector<std::string>> by_group;
  std::set<std::string> distinct;
  size_t listed = 0;
  for (const auto& g : permission_grants()) {
    // The credential pair is checked here and skipped, so it stays out of the total of 124.
    if (g.group == "credentials") {
      EXPECT_EQ(g.commands, (std::vector<std::string>{"get", "set", "delete"}));
      continue;
    }
    for (const auto& c : g.commands) {
      by_group[g.group].push_back(c);
      // The group is part of the key, so equal command names in two groups stay distinct. With
      // listed and distinct both at 124, no group is granted the same command twice.
      distinct.insert(g.group + "|" + c);
      ++listed;
    }
  }
  EXPECT_EQ(listed, 124u);
  EXPECT_EQ(distinct.size(), 124u);
  const std::map<std::string, size_t> counts = {
      {"app", 7},   {"dialog", 3}, {"event", 4},   {"fs", 13},       {"image", 5},
      {"menu", 22}, {"path", 8},   {"process", 2}, {"resources", 1}, {"shell", 1},
      {"store", 7}, {"tray", 11},  {"updater", 4}, {"webview", 4},   {"window", 32},
  };
  for (const auto& [group, n] : counts) {
    // A group may be spread over several grants, as fs is, so sizes are taken from the merged
    // lists. A missing group reads as an empty list and fails its count.
    EXPECT_EQ(by_group[group].size(), n) << group;
  }
}

TEST(Grants, ScopesBoundFilesToHomeDownloadsAndDesktop) {
  using Kind = shell::ScopeEntry::Kind;
  // Flattens a scope into kind and pattern pairs, which can be compared as one ordered list.
  auto patterns = [](const shell::Grant& g) {
    std::vector<std::pair<Kind, std::string>> out;
    for (const auto& s : g.scope) {
      out.emplace_back(s.kind, s.pattern);
    }
    return out;
  };
  for (const auto& g : permission_grants()) {
    // The fs grants are told apart by their first command: the one starting with exists reaches
    // the home folder only, the writing one also downloads and the desktop. Reordering the
    // commands would send a grant to the wrong branch.
    if (g.group == "fs" && g.commands.front() == "exists") {
      EXPECT_EQ(patterns(g), (decltype(patterns(g)){{Kind::Path, "$HOME/**"}}));
    } else if (g.group == "fs") {
      EXPECT_EQ(g.commands,
                (std::vector<std::string>{"open", "write", "write_file", "write_text_file"}));
      EXPECT_EQ(patterns(g), (decltype(patterns(g)){{Kind::Path, "$HOME/**"},
                                                    {Kind::Path, "$DOWNLOAD/**"},
                                                    {Kind::Path, "$DESKTOP/**"}}));
    } else if (g.group == "shell") {
      EXPECT_EQ(patterns(g),
                (decltype(patterns(g)){{Kind::Url, "https://ollama.com/*"},
                                       {Kind::Url, "https://tessivo.app/*"},
                                       {Kind::Url, "https://ja.wikipedia.org/wiki/*"},
                                       {Kind::Url, "https://en.wikipedia.org/wiki/*"},
                                       {Kind::Url, "https://www.google.com/search?q=*"},
                                       {Kind::Path, "$HOME/**"}}));
    } else {
      // Other groups must carry no scope, so a pattern added to one of them fails here.
      EXPECT_TRUE(g.scope.empty()) << g.group;
    }
  }
}

TEST(Updater, DefaultsToTheMakersManifestAndAMinisignPublicKey) {
  unsetenv("TESSIVO_UPDATER_ENDPOINT");
  unsetenv("TESSIVO_UPDATER_PUBKEY");
  auto config = updater_config();
  EXPECT_EQ(config.endpoints,
            (std::vector<std::string>{"https://tessivo.app/tessivo/latest.json"}));
  ASSERT_EQ(config.public_key.size(), 152u);
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  std::string file(config.public_key.size(), '\0');
  size_t len = 0;
  // The configured key is itself a Base64 text of a whole key file. Decoding shrinks it, so a
  // buffer of the encoded length is large enough. With a null end pointer, libsodium reports an
  // error unless the whole input is consumed.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(),
                              config.public_key.c_str(), config.public_key.size(), nullptr, &len,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(len);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
  // Takes what follows the comment line. That key line is Base64 again and is left undecoded; only
  // its prefix and length are checked.
  auto second = file.substr(file.find('\n') + 1);
  EXPECT_TRUE(second.starts_with("RWQ")) << "Ed25519 key line";
  EXPECT_EQ(second.size(), 57u) << "56 Base64 characters and a newline";
}

// The program users run: the test overrides are set, and the maker's address and key still win.
TEST(Updater, ShippedSettingsIgnoreTheOverrideVariables) {
  setenv("TESSIVO_UPDATER_ENDPOINT", "http://127.0.0.1:8123/tessivo/latest.json", 1);
  setenv("TESSIVO_UPDATER_PUBKEY", "dGVzdA==", 1);
  auto config = updater_config();
  EXPECT_EQ(config.endpoints,
            (std::vector<std::string>{"https://tessivo.app/tessivo/latest.json"}));
  // The override is far shorter than 152 characters, so the length alone shows that it was not
  // used.
  EXPECT_EQ(config.public_key.size(), 152u);
  // Clears the variables so that later tests in the same process do not inherit them.
  unsetenv("TESSIVO_UPDATER_ENDPOINT");
  unsetenv("TESSIVO_UPDATER_PUBKEY");
}

} // namespace
} // namespace tessivo
