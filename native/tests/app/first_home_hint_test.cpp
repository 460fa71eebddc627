#include "context/first_home_hint.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace tessivo {
namespace {

namespace fs = std::filesystem;

struct DataDir {
  fs::path root;
  DataDir() {
    std::string tmpl = (fs::temp_directory_path() / "tessivo-hint-XXXXXX").string();
    root = mkdtemp(tmpl.data());
  }
  ~DataDir() { fs::remove_all(root); }
  void write(const fs::path& rel, const std::string& text) const {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
  }
};

TEST(FirstHomeHint, NamesTheDefaultVaultOnlyWhenStartUpLandsOnTheEmptyHome) {
  const std::string done = R"({"tessivo_onboarding_done": true, "other": [1, 2]})";
  struct Case {
    const char* what;
    std::function<void(const DataDir&)> fill;
    bool hinted;
  };
  const Case cases[] = {
      {"no settings file", [](const DataDir&) {}, false},
      {"onboarding not finished",
       [](const DataDir& d) { d.write("tessivo.json", R"({"tessivo_onboarding_done": false})"); },
       false},
      {"onboarding flag not a boolean",
       [](const DataDir& d) { d.write("tessivo.json", R"({"tessivo_onboarding_done": "yes"})"); },
       false},
      {"settings not JSON",
       [](const DataDir& d) { d.write("tessivo.json", "{\"tessivo_onboarding_done\": tr"); },
       false},
      {"settings an array", [](const DataDir& d) { d.write("tessivo.json", "[true]"); }, false},
      {"no vault folder yet", [&](const DataDir& d) { d.write("tessivo.json", done); }, true},
      {"empty vault folder",
       [&](const DataDir& d) {
         d.write("tessivo.json", done);
         fs::create_directory(d.root / "vault");
       },
       true},
      {"a board in the vault",
       [&](const DataDir& d) {
         d.write("tessivo.json", done);
         d.write("vault/会議.md", "---\n");
       },
       false},
      {"only a hidden folder in the vault",
       [&](const DataDir& d) {
         d.write("tessivo.json", done);
         fs::create_directories(d.root / "vault/.trash");
       },
       false},
      {"vault is a file",
       [&](const DataDir& d) {
         d.write("tessivo.json", done);
         d.write("vault", "x");
       },
       false},
      {"settings over 4 MiB",
       [&](const DataDir& d) {
         d.write("tessivo.json", done.substr(0, done.size() - 1) + ", \"pad\": \"" +
                                     std::string(4u << 20, 'x') + "\"}");
       },
       false},
  };
  for (const auto& c : cases) {
    DataDir dir;
    c.fill(dir);
    const auto hint = empty_home_vault(dir.root.string());
    EXPECT_EQ(hint.has_value(), c.hinted) << c.what;
    if (hint) {
      EXPECT_EQ(*hint, (dir.root / "vault").string()) << c.what;
    }
  }
  EXPECT_FALSE(empty_home_vault("").has_value());
}

TEST(FirstHomeHint, GoesOnTheHtmlTagAttributeEscaped) {
  EXPECT_EQ(with_first_home_hint("<!doctype html>\n<html lang=\"ja\"><body></body></html>",
                                 "/home/a\"b&<c>/vault"),
            "<!doctype html>\n<html data-first-home=\"/home/a&quot;b&amp;&lt;c&gt;/vault\" "
            "lang=\"ja\"><body></body></html>");
  EXPECT_EQ(with_first_home_hint("<p>no page</p>", "/v"), "<p>no page</p>");
}

} // namespace
} // namespace tessivo
