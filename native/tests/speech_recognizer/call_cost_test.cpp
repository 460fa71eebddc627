/*
 * Runs a table of cases, each a list of observed calls, a length to ask about and the seconds
 * expected for it. For example, 0.3 s for 16,000 samples and 0.5 s for 48,000 differ by 0.2 s over
 * 32,000 samples, which leaves 0.2 s fixed and gives 0.4 s for 32,000.
 */
#include "call_cost.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace tessivo::speech_recognizer {
namespace {

TEST(CallCost, LearnsTheFixedAndTheGrowingPartFromCallsOfDifferentLengths) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, double>> calls;
    std::size_t asked;
    double expected;
  };
  // A model that takes 0.2 s plus 0.1 s per second of audio (16,000 samples).
  const std::vector<Case> cases = {
      {"nothing seen", {}, 16000, 0},
      {"one call: as fast per sample", {{32000, 0.4}}, 16000, 0.2},
      {"two lengths: both parts", {{16000, 0.3}, {48000, 0.5}}, 32000, 0.4},
      {"the lengths the other way round", {{48000, 0.5}, {16000, 0.3}}, 64000, 0.6},
      {"a close length keeps the other one",
       {{16000, 0.3}, {48000, 0.5}, {50000, 0.5125}},
       32000,
       0.4},
      {"a faster long call gives no negative slope", {{16000, 0.5}, {48000, 0.3}}, 16000, 0.3},
      {"an empty call teaches nothing", {{32000, 0.4}, {0, 9.0}}, 16000, 0.2},
  };
  for (const auto& c : cases) {
    // A new estimator per case, so nothing learned from one row leaks into the next.
    CallCost cost;
    for (auto [samples, seconds] : c.calls) {
      cost.observe(samples, seconds);
    }
    EXPECT_NEAR(cost.expected(c.asked), c.expected, 1e-9) << c.what;
  }
}

} // namespace
} // namespace tessivo::speech_recognizer
