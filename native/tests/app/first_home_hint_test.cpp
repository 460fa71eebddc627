/*
 * Tests the two halves of a start-up hint separately. empty_home_vault reads the settings file and
 * the vault folder under a data directory and returns the vault's path only when onboarding is
 * done and the vault is missing or empty. with_first_home_hint writes such a path into the page's
 * html tag. The first is run against a fresh folder tree for each case, the second on literal
 * HTML.
 */
#include "context/first_home_hint.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tessivo {
namespace {

namespace fs = std::filesystem;

struct DataDir {
  fs::path root;
  DataDir() {
    // mkdtemp fills in the XXXXXX in place and needs a writable buffer.
    std::string tmpl = (fs::temp_directory_path() / "tessivo-hint-XXXXXX").string();
    root = mkdtemp(tmpl.data());
  }
  ~DataDir() { fs::remove_all(root); }
  void write(const fs::path& rel, const std::string& text) const {
    // Creates missing parents, so writing "vault/x" also makes the vault; for a plain file name
    // the parent is the root, which already exists.
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
  }
};

TEST(FirstHomeHint, NamesTheDefaultVaultOnlyWhenStartUpLandsOnTheEmptyHome) {
  const std::string done = R"({"tessivo_onboarding_done": true, "other": [1, 2]})";
  // Drops the closing brace of `done`, adds a string of 4194304 characters and closes the object
  // again. The result is valid JSON with the flag still true, so only its size can be the reason
  // for no hint.
  const std::string big =
      done.substr(0, done.size() - 1) + R"(, "pad": ")" + std::string(4u << 20, 'x') + "\"}";
  // States of the vault path. Any entry inside counts as content, even a hidden folder, and a
  // plain file in its place gives no hint either.
  enum class Vault { Missing, Empty, Board, HiddenFolder, File };
  struct Case {
    const char* what;
    const char* settings; // nullptr: no settings file
    Vault vault;
    bool hinted;
  };
  const Case cases[] = {
      {"no settings file", nullptr, Vault::Missing, false},
      {"onboarding not finished", R"({"tessivo_onboarding_done": false})", Vault::Missing, false},
      {"onboarding flag not a boolean", R"({"tessivo_onboarding_done": "yes"})", Vault::Missing,
       false},
      {"settings not JSON", "{\"tessivo_onboarding_done\": tr", Vault::Missing, false},
      {"settings an array", "[true]", Vault::Missing, false},
      {"settings over 4 MiB", big.c_str(), Vault::Missing, false},
      {"no vault folder yet", done.c_str(), Vault::Missing, true},
      {"empty vault folder", done.c_str(), Vault::Empty, true},
      {"a board in the vault", done.c_str(), Vault::Board, false},
      {"only a hidden folder in the vault", done.c_str(), Vault::HiddenFolder, false},
      {"vault is a file", done.c_str(), Vault::File, false},
  };
  for (const auto& c : cases) {
    DataDir dir;
    if (c.settings != nullptr) {
      dir.write("tessivo.json", c.settings);
    }
    switch (c.vault) {
    case Vault::Missing:
      break;
    case Vault::Empty:
      fs::create_directory(dir.root / "vault");
      break;
    case Vault::Board:
      dir.write("vault/会議.md", "---\n");
      break;
    case Vault::HiddenFolder:
      fs::create_directories(dir.root / "vault/.trash");
      break;
    case Vault::File:
      dir.write("vault", "x");
      break;
    }
    const auto hint = empty_home_vault(dir.root.string());
    EXPECT_EQ(hint.has_value(), c.hinted) << c.what;
    if (hint) {
      EXPECT_EQ(*hint, (dir.root / "vault").string()) << c.what;
    }
  }
  // With no data directory there is nowhere to look, so there is no hint.
  EXPECT_FALSE(empty_home_vault("").has_value());
}

// The attribute goes directly after "<html", past the doctype that also contains "html", and the
// existing lang attribute stays. Quote, ampersand and angle brackets are each escaped once.
TEST(FirstHomeHint, GoesOnTheHtmlTagAttributeEscaped) {
  EXPECT_EQ(with_first_home_hint("<!doctype html>\n<html lang=\"ja\"><body></body></html>",
                                 "/home/a\"b&<c>/vault"),
            "<!doctype html>\n<html data-first-home=\"/home/a&quot;b&amp;&lt;c&gt;/vault\" "
            "lang=\"ja\"><body></body></html>");
  // Text without an html tag comes back unchanged.
  EXPECT_EQ(with_first_home_hint("<p>no page</p>", "/v"), "<p>no page</p>");
}

} // namespace
} // namespace tessivo
