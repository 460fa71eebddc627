/*
 * Checks which path resolve_helper_bin picks from a HelperSearch and which error it gives when it
 * picks none. Each test lays out files in a fresh temporary folder, builds a search over it, and
 * compares the result as a path relative to that folder. Errors pass through the same string with
 * a prefix, so one comparison serves both outcomes.
 */
#include "llm_bridge/helper_bin.h"
#include "llm_helper/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tessivo::make_error;
using tessivo::llm_bridge::HelperSearch;
using tessivo::llm_bridge::resolve_helper_bin;
using tessivo::testing::TempDir;

namespace {

const std::string kRelease = "llm-helper/.build/release/tessivo-llm";

/** A layout under one temporary folder: res/ (resource folder), app/bin/Tessivo, cwd/. */
class HelperSearchTest : public ::testing::Test {
protected:
  // This only names the places and creates none of them, so a search finds nothing until a test
  // writes a file.
  HelperSearch search() const {
    return {.env_bin = {},
            .resource_dir = dir / "res",
            .executable = dir / "app" / "bin" / "Tessivo",
            .working_dir = dir / "cwd"};
  }
  std::string found(const HelperSearch& s) const {
    auto path = resolve_helper_bin(s);
    // Normalising first removes parent steps, so app/bin/../llm-helper compares equal to
    // app/llm-helper.
    return path ? path.value().lexically_normal().lexically_relative(dir.path()).string()
                : "error: " + path.error();
  }
  TempDir dir;
};

TEST_F(HelperSearchTest, TakesTheFirstCandidateThatExistsInOrder) {
  // Files are added from the lowest-ranked candidate up; each new one must win.
  const std::vector<std::string> ranked_low_to_high = {
      "cwd/" + kRelease,
      "cwd/src-native/" + kRelease,
      kRelease,          // the folder two above the executable
      "app/" + kRelease, // app/bin/../llm-helper, the parent candidate of the executable's folder
      "app/bin/" + kRelease,
      "res/tessivo-llm",
      "res/" + kRelease,
  };
  for (const std::string& file : ranked_low_to_high) {
    dir.write(file, "");
    EXPECT_EQ(found(search()), file);
  }
}

TEST_F(HelperSearchTest, EnvironmentPathWinsOnlyWhenItExists) {
  auto bin = dir.write("custom/my-llm", "");
  dir.write("res/tessivo-llm", "");
  auto s = search();
  s.env_bin = bin.string();
  EXPECT_EQ(found(s), "custom/my-llm");
  // A path that is set but missing is passed over without an error, and the search goes on to the
  // resource folder.
  s.env_bin = (dir / "custom/missing").string();
  EXPECT_EQ(found(s), "res/tessivo-llm");
  s.env_bin = "";
  EXPECT_EQ(found(s), "res/tessivo-llm");
}

TEST_F(HelperSearchTest, LinksAreFollowedAndDanglingOnesDoNotCount) {
  fs::create_directories(dir / "res");
  fs::create_symlink(dir / "nowhere", dir / "res/tessivo-llm");
  EXPECT_EQ(found(search()), "error: tessivo-llm helper not found");
  dir.write("nowhere", "");
  // The same link counts once its target exists, and the result is the link's own path, not the
  // target's.
  EXPECT_EQ(found(search()), "res/tessivo-llm");
}

TEST_F(HelperSearchTest, FailsWithTheSearchErrorWhenNothingIsFound) {
  EXPECT_EQ(found(search()), "error: tessivo-llm helper not found");

  auto s = search();
  s.resource_dir.clear();
  // With nothing else found, the stored lookup error is reported in place of the general not-found
  // text.
  s.executable = make_error("No such file or directory");
  EXPECT_EQ(found(s), "error: No such file or directory");

  s = search();
  s.working_dir = make_error("Permission denied");
  EXPECT_EQ(found(s), "error: Permission denied");
  // A candidate found before the unreadable folder still wins.
  dir.write("app/bin/" + kRelease, "");
  EXPECT_EQ(found(s), "app/bin/" + kRelease);
}

} // namespace
