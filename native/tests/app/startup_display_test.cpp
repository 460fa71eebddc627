// Start-up failures that need the real shell with a display (run under Xvfb).
#include "context/build_context.h"
#include "startup/run.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

TEST(StartUpDeathTest, ATrayThatCannotBeBuiltExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(run_with([] {
                shell::Context context = build_context(embedded_assets());
                context.default_icon = {}; // the tray has no icon to show
                return context;
              })),
              ::testing::ExitedWithCode(101),
              "Failed to setup app: error encountered during setup hook: the default window icon "
              "is missing");
}

} // namespace
} // namespace tessivo
