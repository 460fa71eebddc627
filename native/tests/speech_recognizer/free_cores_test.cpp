#include "free_cores.h"

#include <gtest/gtest.h>

namespace tessivo::speech_recognizer {
namespace {

// The layout of /proc/stat: the sum line, then one line per core (user nice system idle iowait irq
// softirq steal guest guest_nice), then other counters.
constexpr const char* STAT = "cpu  900 0 90 9000 10 0 0 0 0 0\n"
                             "cpu0 100 5 20 1000 7 1 2 3 50 0\n"
                             "cpu1 200 0 30 2000 0 0 0 0 0 0\n"
                             "cpu12 40 0 0 10 0 0 0 0 0 0\n"
                             "intr 123 4 5\n"
                             "ctxt 99\n";

TEST(FreeCores, BusyTicksAreSummedOverTheNamedCoresLeavingIdleAndWaitOut) {
  // cpu0: user, nice, system, irq, softirq and steal; guest is already in user.
  EXPECT_EQ(busy_ticks(STAT, {0}), 131.0);
  EXPECT_EQ(busy_ticks(STAT, {0, 1}), 361.0);
  // cpu1 is not taken for cpu12, nor the sum line for any core.
  EXPECT_EQ(busy_ticks(STAT, {12}), 40.0);
  EXPECT_EQ(busy_ticks(STAT, {1, 3}), std::nullopt);
  EXPECT_EQ(busy_ticks("cpu0 1 2 3\n", {0}), std::nullopt);
  EXPECT_EQ(busy_ticks("", {0}), std::nullopt);
}

TEST(FreeCores, OthersAreTheCoresBusyTimeLessThisProcesssOwn) {
  struct Case {
    double busy; // over the span
    double own;
    double span;
    double free;
  };
  const Case cases[] = {
      {0.0, 0.0, 2.0, 4.0}, // a quiet machine
      {6.0, 2.0, 2.0, 2.0}, // two cores busy with others while this process ran
      {8.0, 8.0, 2.0, 4.0}, // all of it this process's own
      {9.0, 0.0, 2.0, 0.0}, // more than the cores hold: none free
      {0.0, 1.0, 2.0, 4.0}, // own time counted a tick ahead of the cores'
      {4.0, 0.0, 0.0, 4.0}, // no time between the looks says nothing
  };
  for (const auto& c : cases) {
    const CpuLook before{100, 10, 50};
    const CpuLook after{100 + c.busy, 10 + c.own, 50 + c.span};
    EXPECT_DOUBLE_EQ(free_cores(before, after, 4), c.free) << c.busy << " busy, " << c.own;
  }
}

TEST(FreeCores, ARunTakesTheFreeCoresAndLeavesOneToTheWindow) {
  struct Case {
    double free;
    unsigned available;
    unsigned threads;
  };
  const Case cases[] = {
      {4.0, 4, 3}, {3.6, 4, 3}, {2.4, 4, 2},
      {2.0, 4, 2}, {1.2, 4, 1}, {0.0, 4, 1}, // with nothing free, still one
      {7.7, 8, 7}, {3.0, 8, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(threads_for_free_cores(c.free, c.available), c.threads)
        << c.free << " of " << c.available;
  }
}

} // namespace
} // namespace tessivo::speech_recognizer
