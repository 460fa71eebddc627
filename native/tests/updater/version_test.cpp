/*
 * Runs pairs of version strings through is_newer_version, which must answer true only for a
 * well-formed candidate that ranks strictly above the current version.
 */
#include <gtest/gtest.h>
#include <plugins/updater/version.h>

namespace tessivo::shell::detail {
namespace {

TEST(UpdaterVersion, OnlyStrictlyNewerCounts) {
  // Build metadata does not count, so 0.2.1+build.7 ties with 0.2.1. Numeric pre-release parts
  // compare as numbers, so rc.10 beats rc.9. A malformed candidate such as 0.3 or 01.0.0 is never
  // newer, however high its numbers.
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  } cases[] = {
      {"0.2.2", "0.2.1", true},
      {"0.10.0", "0.9.9", true},
      {"1.0.0", "0.99.99", true},
      {"v0.3.0", "0.2.1", true},
      {"0.2.1", "0.2.1", false},
      {"0.2.1+build.7", "0.2.1", false},
      {"0.2.0", "0.2.1", false},
      {"0.2.1-rc.1", "0.2.1", false},
      {"0.2.1", "0.2.1-rc.1", true},
      {"0.2.1-rc.2", "0.2.1-rc.1", true},
      {"0.2.1-rc.10", "0.2.1-rc.9", true},
      {"0.2.1-rc.1.1", "0.2.1-rc.1", true},
      {"0.2.1-beta", "0.2.1-1", true},
      {"0.3", "0.2.1", false},
      {"0.3.0.1", "0.2.1", false},
      {"01.0.0", "0.2.1", false},
      {"", "0.2.1", false},
      {"latest", "0.2.1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer)
        << c.candidate << " vs " << c.current;
  }
}

} // namespace
} // namespace tessivo::shell::detail
