#include "core/page_recovery.h"

#include <gtest/gtest.h>

namespace tessivo::shell::detail {
namespace {

using Step = PageRecovery::Step;
using std::chrono::seconds;

// Each crash is counted from the one before it, so a page that dies once a minute or less
// often keeps coming back, and one that dies twice within a minute is explained.
TEST(PageRecovery, ASecondCrashWithinAMinuteExplainsInsteadOfReloading) {
  const PageRecovery::Clock::time_point start{};
  const std::pair<int, Step> crashes[] = {
      {0, Step::Reload},   {59, Step::Explain},  {200, Step::Reload},
      {260, Step::Reload}, {261, Step::Explain}, {262, Step::Explain},
  };
  PageRecovery recovery;
  for (const auto& [at, step] : crashes) {
    EXPECT_EQ(recovery.on_crash(start + seconds(at)), step) << "crash at " << at << " s";
  }
}

TEST(PageRecovery, TheExplanationLinksToTheReloadAddress) {
  const std::string page = explanation_page("app://localhost/index.html");
  EXPECT_NE(page.find(R"(href="app://localhost/index.html">再読み込み</a>)"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos) << "a link, nothing that needs scripts";
}

} // namespace
} // namespace tessivo::shell::detail
