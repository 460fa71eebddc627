/*
 * Checks that an Invocation hands its callback one result: the first resolve or reject, or an
 * error if it is dropped unanswered. Copies share that single answer, so it may come from another
 * thread.
 */
#include <gtest/gtest.h>
#include <tessivo/shell.h>
#include <thread>
#include <vector>

namespace tessivo::shell {
namespace {

TEST(Invocation, TheFirstAnswerWinsAcrossCopiesAndThreads) {
  std::vector<std::string> answers;
  std::mutex m;
  {
    Invocation call("cmd", nullptr, "main", [&](Result<Json> r) {
      std::lock_guard lock(m);
      answers.push_back(r.ok() ? r.value().dump() : "error: " + r.error());
    });
    // Null arguments become an object, so a handler can look up keys without a null check.
    EXPECT_TRUE(call.args().is_object());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // Captured by value, so each thread answers through its own copy.
      threads.emplace_back([call, i] { call.resolve(i); });
    }
    for (auto& t : threads) {
      t.join();
    }
    call.reject("late");
  }
  // Which thread wins is not fixed, so only the number of answers is compared.
  EXPECT_EQ(answers.size(), 1u);
}

TEST(Invocation, ACallDroppedUnansweredIsRejected) {
  std::string error;
  {
    Invocation call("lost", Json::object(), "main",
                    [&](const Result<Json>& r) { error = r.error(); });
  }
  EXPECT_EQ(error, "Command lost was not answered");
}

} // namespace
} // namespace tessivo::shell
