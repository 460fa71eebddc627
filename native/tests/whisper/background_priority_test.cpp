/*
 * Checks that work passed to run_at_background_priority runs with lowered scheduling, along with
 * the threads it starts, while the calling thread keeps its own. The callable records what it sees
 * into a returned struct, and the assertions run afterwards on the caller.
 */
#include "whisper/background_priority.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace tessivo::whisper {
namespace {

struct Priority {
  int policy;
  int niceness;
};

// On Linux both values belong to a thread, not the process: 0 means the calling thread, and gettid
// names it for getpriority.
Priority current() {
  return {sched_getscheduler(0), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))};
}

TEST(BackgroundPriority, TheRunAndTheThreadsItStartsAreLoweredTheCallerIsNot) {
  const Priority before = current();
  // Run as a whole under nice, there is no lowering left to see.
  if (before.niceness >= BACKGROUND_NICENESS)
    GTEST_SKIP() << "the test needs a thread above background priority";
  struct Seen {
    Priority run;
    Priority started;
    std::vector<Priority> workers;
  };
  const Seen seen = run_at_background_priority([] {
    Seen s{current(), {}, {}};
    std::thread([&] { s.started = current(); }).join();
    // whisper.cpp computes on OpenMP's workers, which the run's thread starts.
    s.workers.resize(4);
#pragma omp parallel num_threads(4)
    // Each worker writes only its own slot, so no lock is needed. A slot left unwritten stays zero
    // and fails the policy check below.
    s.workers[static_cast<size_t>(omp_get_thread_num())] = current();
    return s;
  });
  for (const Priority& p : {seen.run, seen.started}) {
    EXPECT_EQ(p.policy, SCHED_BATCH);
    EXPECT_EQ(p.niceness, BACKGROUND_NICENESS);
  }
  for (const Priority& p : seen.workers) {
    EXPECT_EQ(p.policy, SCHED_BATCH);
    EXPECT_EQ(p.niceness, BACKGROUND_NICENESS);
  }
  const Priority after = current();
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.niceness, before.niceness);
}

TEST(BackgroundPriority, AFailureOfTheRunReachesTheCaller) {
  EXPECT_THROW(run_at_background_priority([]() -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
}

} // namespace
} // namespace tessivo::whisper
