/*
 * Tests how a path is revealed on the desktop: a file is offered to the file manager, with its
 * folder opened by xdg-open as the fallback, while a folder goes straight to xdg-open. Most tests
 * pass a recording launcher and compare what it was asked to do, so no window opens. The last test
 * starts real processes through the system launcher.
 */
#include "desktop/reveal_in_finder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tessivo {
namespace {

namespace fs = std::filesystem;

class RevealInFinder : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; within one process
    // TearDown clears the folder before the next test.
    dir = fs::temp_directory_path() / ("tessivo-reveal-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "notes.md") << "# notes";
    fs::create_symlink(dir / "notes.md", dir / "link.md");
    fs::create_symlink(dir / "folder", dir / "folder-link");
    // The target is never created, so the link itself exists but leads nowhere.
    fs::create_symlink(dir / "gone.md", dir / "dangling.md");
  }
  void TearDown() override { fs::remove_all(dir); }

  /** A launcher that records; the file manager answers ShowItems when `file_manager` is set. */
  RevealLauncher recorder(bool file_manager, const std::string& spawn_error = "") {
    // The two functions fill show_item and spawn_detached in that order. They capture `this`, so
    // the launcher must not outlive the fixture.
    return {[this, file_manager](const std::string& file) {
              shown.push_back(file);
              return file_manager;
            },
            [this, spawn_error](const std::vector<std::string>& argv) -> Result<void> {
              // Recorded before the error is returned, so a start that fails is still visible.
              spawned.push_back(argv);
              if (!spawn_error.empty()) {
                return make_error(spawn_error);
              }
              return {};
            }};
  }

  fs::path dir;
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> spawned;
};

TEST_F(RevealInFinder, MissingPathsFailWithThePathAsGiven) {
  // A dangling link counts as missing, because existence is judged by its target. The message
  // repeats the caller's text, so "relative/../missing" is not normalized and an empty path leaves
  // nothing after the colon.
  for (const std::string& path : {std::string("/no/such"), (dir / "dangling.md").string(),
                                  std::string("relative/../missing"), std::string("")}) {
    auto r = reveal_in_finder(path, recorder(true));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "path does not exist: " + path);
  }
  // The existence check comes first, so the launcher is never asked.
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(spawned.empty());
}

TEST_F(RevealInFinder, AFileIsShownSelectedByTheFileManager) {
  ASSERT_TRUE(reveal_in_finder((dir / "notes.md").string(), recorder(true)).ok());
  ASSERT_TRUE(reveal_in_finder((dir / "link.md").string(), recorder(true)).ok());
  // The link is passed on under its own path, not that of its target.
  EXPECT_EQ(shown,
            (std::vector<std::string>{(dir / "notes.md").string(), (dir / "link.md").string()}));
  EXPECT_TRUE(spawned.empty());
}

TEST_F(RevealInFinder, WithoutAFileManagerTheFilesFolderOpens) {
  // The file manager declines, so the folder containing the file is opened instead.
  ASSERT_TRUE(reveal_in_finder((dir / "notes.md").string(), recorder(false)).ok());
  EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", dir.string()}}));
}

TEST_F(RevealInFinder, AFolderIsOpenedWithItsPathAlone) {
  ASSERT_TRUE(reveal_in_finder((dir / "folder").string(), recorder(true)).ok());
  ASSERT_TRUE(reveal_in_finder((dir / "folder-link").string(), recorder(true)).ok());
  // The recorder would have accepted the request, so an empty list shows that folders skip the
  // file manager. A link to a folder is treated as a folder and keeps its own path.
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(spawned,
            (std::vector<std::vector<std::string>>{{"xdg-open", (dir / "folder").string()},
                                                   {"xdg-open", (dir / "folder-link").string()}}));
}

TEST_F(RevealInFinder, AProgramThatCannotStartFailsWithTheSystemsText) {
  // A folder leads directly to the spawn step, whose error must come back without any text added.
  auto r = reveal_in_finder(dir.string(), recorder(true, "Failed to execute child process"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to execute child process");
}

TEST_F(RevealInFinder, TheSystemLauncherReportsAMissingProgram) {
  auto launcher = system_reveal_launcher();
  auto r = launcher.spawn_detached({"tessivo-no-such-program-xyz", "/"});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("tessivo-no-such-program-xyz"), std::string::npos) << r.error();
  // Success means only that the program could be started; `true` exits at once.
  EXPECT_TRUE(launcher.spawn_detached({"true"}).ok());
}

} // namespace
} // namespace tessivo
