/*
 * Checks which paths and addresses a scope lets through. ScopeChecker puts a known folder in place
 * of a pattern's variable, resolves the links and ".." of the asked path and matches the result,
 * answering with the resolved path or an error. The fixture builds a home with links that lead
 * inside, outside and to a missing file, so the cases differ in where a path really ends.
 * path_matches is also tested alone, on strings without a disk.
 */
#include "core/scope.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

struct ScopeFixture : ::testing::Test {
  TempDir tmp;
  KnownDirs dirs;
  void SetUp() override {
    fs::create_directories(tmp.path() / "home/vault");
    fs::create_directories(tmp.path() / "home/Downloads");
    fs::create_directories(tmp.path() / "outside");
    testing::write_text(tmp.path() / "home/vault/a.md", "a");
    testing::write_text(tmp.path() / "outside/secret", "s");
    fs::create_symlink(tmp.path() / "outside", tmp.path() / "home/out-link");
    // The target is not created. A check that took the unresolved link for a new file in home
    // would let a write create that file outside.
    fs::create_symlink(tmp.path() / "outside/new-file", tmp.path() / "home/dangling");
    fs::create_symlink(tmp.path() / "home/vault/a.md", tmp.path() / "home/in-link");
    fs::create_symlink(tmp.path() / "home", tmp.path() / "alias"); // the home reached by a link
    dirs.home = tmp / "home";
    dirs.download = tmp / "home/Downloads";
    // This folder is not created, so its pattern has to work without the folder being there.
    dirs.desktop = tmp / "nowhere/Desktop";
  }
  ScopeChecker home_only() const {
    return ScopeChecker({{ScopeEntry::Kind::Path, "$HOME/**"}}, dirs);
  }
};

TEST_F(ScopeFixture, PathsAreCheckedOnTheirCanonicalForm) {
  const auto h = tmp / "home";
  // Parts that do not exist yet are judged by the existing folder above them:
  // vault/new/deeper/file.md by vault, which is inside, and out-link/new by outside, which is not.
  struct Case {
    std::string path;
    bool allowed;
  } cases[] = {
      {h + "/vault/a.md", true},
      {h + "/vault/not-yet.md", true},         // a file about to be created
      {h + "/vault/new/deeper/file.md", true}, // folders about to be created
      {h, true},                               // the home folder itself
      {h + "/vault/../vault/a.md", true},
      {h + "/../outside/secret", false}, // ".." out of the scope
      {h + "/vault/../../outside/secret", false},
      {h + "/out-link/secret", false}, // a link pointing outside
      {h + "/out-link/new", false},
      {h + "/dangling", false}, // a dangling link whose target would be outside
      {h + "/in-link", true},   // a link to a file inside
      {tmp / "outside/secret", false},
      {tmp / "alias/vault/a.md", true},
      {tmp / "alias/vault/new.md", true},
      {tmp / "alias/out-link/secret", false},
      {"relative/a.md", false},
      {"/", false},
  };
  const auto scope = home_only();
  for (const auto& c : cases) {
    auto r = scope.path(c.path);
    EXPECT_EQ(r.ok(), c.allowed) << c.path;
    if (!c.allowed) {
      // The error gives the path as asked for, before links and ".." are resolved.
      EXPECT_EQ(r.error(), "forbidden path: " + c.path);
    }
  }
}

TEST_F(ScopeFixture, TheCheckedPathIsTheOneToOperateOn) {
  // Opening the returned path instead of the asked one avoids following the link a second time,
  // when it might lead elsewhere.
  auto r = home_only().path(tmp / "home/in-link");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), tmp.path() / "home/vault/a.md");
  // Removing or renaming a link acts on the link itself, inside the scope.
  auto link = home_only().path(tmp / "home/out-link", Resolve::Location);
  // With Location the last part is not followed, so the link is accepted although its target lies
  // outside.
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link.value(), tmp.path() / "home/out-link");
}

TEST_F(ScopeFixture, EachVariableStandsForItsFolder) {
  ScopeChecker downloads({{ScopeEntry::Kind::Path, "$DOWNLOAD/**"}}, dirs);
  EXPECT_TRUE(downloads.path(tmp / "home/Downloads/export.png").ok());
  EXPECT_FALSE(downloads.path(tmp / "home/vault/a.md").ok());
  // A folder that is not there still matches nothing outside it.
  ScopeChecker desktop({{ScopeEntry::Kind::Path, "$DESKTOP/**"}}, dirs);
  EXPECT_FALSE(desktop.path(tmp / "home/vault/a.md").ok());
  ScopeChecker unknown({{ScopeEntry::Kind::Path, "$NOPE/**"}}, dirs);
  EXPECT_FALSE(unknown.path(tmp / "home/vault/a.md").ok());
}

TEST(ScopeFolders, AFolderNamedWithPatternCharactersMatchesOnlyItself) {
  TempDir tmp;
  // Each home is given with a sibling its name would match as a pattern.
  for (const auto& [home, sibling] :
       {std::pair{"h?me", "hXme"}, std::pair{"h*me", "h-long-me"}, std::pair{"d\\*", "d\\x"}}) {
    // Put into a pattern unescaped, h?me would also match hXme, and h*me would match h-long-me.
    // The third name tests the backslash: escaping only its star would give a literal backslash
    // followed by a live star, which matches d\x.
    fs::create_directories(tmp.path() / home);
    fs::create_directories(tmp.path() / sibling);
    testing::write_text(tmp.path() / sibling / "note.md", "sibling");
    KnownDirs dirs;
    dirs.home = tmp / home;
    // Both variables name the same folder, so the escaping is checked for each of them.
    dirs.download = tmp / home;
    for (const char* pattern : {"$HOME/**", "$DOWNLOAD/**"}) {
      ScopeChecker scope({{ScopeEntry::Kind::Path, pattern}}, dirs);
      EXPECT_TRUE(scope.path(tmp / home + "/note.md").ok()) << home << " " << pattern;
      EXPECT_TRUE(scope.path(tmp / home).ok()) << home;
      EXPECT_FALSE(scope.path(tmp / sibling + "/note.md").ok()) << sibling << " " << pattern;
      EXPECT_FALSE(scope.path(tmp / sibling).ok()) << sibling;
    }
  }
}

TEST(PathPattern, StarsStayInOneSegmentDoubleStarsSpanAny) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"/h/**", "/h", true},           {"/h/**", "/h/a/b/c", true},
      {"/h/**", "/hx/a", false},       {"/h/*.md", "/h/a.md", true},
      {"/h/*.md", "/h/d/a.md", false}, {"/h/**/*.md", "/h/d/e/a.md", true},
      {"/h/?.md", "/h/ab.md", false},  {"/h/a", "/h/a/b", false},
      {"/h\\?/**", "/h?/a", true},     {"/h\\?/**", "/hX/a", false},
      {"/h\\*/**", "/hXY/a", false},   {"/h/\\*\\*", "/h/a/b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_matches(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
  }
}

TEST(UrlScope, OnlyListedSitesPass) {
  ScopeChecker scope({{ScopeEntry::Kind::Url, "https://ollama.com/*"}}, KnownDirs{});
  EXPECT_TRUE(scope.url("https://ollama.com/download"));
  // Begins with the listed host name but goes on into another host; the slash before the star in
  // the pattern rules it out.
  EXPECT_FALSE(scope.url("https://ollama.com.evil.example/"));
  // Here the listed name is only the user part before the "@", and the host comes after it.
  EXPECT_FALSE(scope.url("https://ollama.com@evil.example/"));
  // The scheme is part of the pattern too.
  EXPECT_FALSE(scope.url("http://ollama.com/download"));
}

} // namespace
} // namespace tessivo::shell::detail
