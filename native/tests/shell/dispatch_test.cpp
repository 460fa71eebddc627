/*
 * Sends calls through ShellApp::dispatch and checks the answers, their order and their error
 * texts. make_app installs a handler that sleeps, throws or declines depending on the command's
 * name, and call turns the reply callback into a future for the test to wait on. The handler
 * reports back through fixture fields shared between its thread and the test's. The last test
 * needs no app: it turns the GLib main context by hand to run posted closures.
 */
#include "gtk/shell_app.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tessivo::shell::detail {
namespace {

using namespace std::chrono_literals;

// Calls go through the shell's router without a window: app commands to the command thread,
// plugin calls through the grants.
struct Dispatch : ::testing::Test {
  // Guards order while handlers append. Tests read it without the lock, but only after every
  // answer is in, and the handler appends before it resolves.
  std::mutex mutex;
  std::vector<std::string> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};

  // The handler keeps a pointer to the fixture, so the app must be gone before the fixture is.
  // Tests hold the app in a local variable, which ends first.
  std::unique_ptr<ShellApp> make_app(std::vector<Grant> grants, std::set<Plugin> plugins = {}) {
    Context ctx;
    ctx.identity = {"Test", "1.0", "com.example.test", "test"};
    ctx.grants = std::move(grants);
    return std::make_unique<ShellApp>(
        std::move(ctx), std::move(plugins),
        [this](App&, const Invocation& call) {
          if (call.name() == "throws") {
            throw std::runtime_error("disk on fire");
          }
          // An int has no what() text, so the answer to this one can't quote the exception.
          if (call.name() == "throws_other") {
            throw 42;
          }
          // False means the command isn't known here; "Slow" with a capital lands on this path and
          // is answered "Command Slow not found".
          if (call.name() != "slow" && call.name() != "fast") {
            return false;
          }
          // fetch_add returns the count before the addition, so anything but 0 means another
          // handler is still inside.
          if (running.fetch_add(1) != 0) {
            overlapped = true;
          }
          // The uneven times expose parallel running: "fast" number 1 would finish about 49 ms
          // before "slow" number 0 and be recorded ahead of it.
          std::this_thread::sleep_for(call.name() == "slow" ? 50ms : 1ms);
          {
            std::lock_guard lock(mutex);
            order.push_back(call.args().value("n", ""));
          }
          running.fetch_sub(1);
          call.resolve(nullptr);
          return true;
        },
        Options{});
  }

  // Dispatches and waits for the answer.
  static std::future<Result<Json>> call(ShellApp& app, const std::string& name, Json args) {
    // A promise can't be copied, so the callback holds it through a shared pointer, which also
    // keeps it alive after this function returns. A second answer would make set_value throw.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    auto future = promise->get_future();
    app.dispatch(Invocation(name, std::move(args), "main",
                            [promise](Result<Json> r) { promise->set_value(std::move(r)); }));
    return future;
  }
  // Folds every outcome into one string. Success is marked with "ok: " before the JSON, so
  // resolve(nullptr) reads "ok: null" and can't pass for an error text.
  static std::string error_of(std::future<Result<Json>> f) {
    if (f.wait_for(5s) != std::future_status::ready) {
      return "timed out";
    }
    auto r = f.get();
    return r.ok() ? "ok: " + r.value().dump() : r.error();
  }
};

TEST_F(Dispatch, AppCommandsRunOneAtATimeInArrivalOrder) {
  auto app = make_app({});
  std::vector<std::future<Result<Json>>> answers;
  for (int i = 0; i < 6; ++i) {
    answers.push_back(call(*app, i % 2 == 0 ? "slow" : "fast", {{"n", std::to_string(i)}}));
  }
  for (auto& a : answers) {
    ASSERT_EQ(a.wait_for(5s), std::future_status::ready);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  EXPECT_FALSE(overlapped);
}

TEST_F(Dispatch, ALongAppCommandDoesNotHoldUpTheMainThread) {
  auto app = make_app({{"path", {"resolve_directory"}, {}}});
  auto slow = call(*app, "slow", {{"n", "s"}});
  // No waiting is allowed below, so this call must be answered before dispatch returns.
  auto quick = call(*app, "plugin:path|resolve_directory", {{"directory", "home"}});
  ASSERT_EQ(quick.wait_for(0s), std::future_status::ready); // answered while "slow" sleeps
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(slow.wait_for(5s), std::future_status::ready);
}

TEST_F(Dispatch, RefusalsCarryTheirTexts) {
  auto app = make_app({{"path", {"resolve_directory"}, {}}, {"store", {"get"}, {}}});
  EXPECT_EQ(error_of(call(*app, "Slow", {})), "Command Slow not found");
  EXPECT_EQ(error_of(call(*app, "plugin:fs|read_text_file", {{"path", "/etc/hostname"}})),
            "command plugin:fs|read_text_file not allowed");
  // The grant is there but the app was made with no plugins, so this gets further than the fs call
  // above, which stops at the grants.
  EXPECT_EQ(error_of(call(*app, "plugin:store|get", {{"rid", 1}, {"key", "a"}})),
            "plugin store is not initialized");
  EXPECT_EQ(error_of(call(*app, "plugin:automation|tray_state", {{"id", "x"}})),
            "command plugin:automation|tray_state not allowed");
  // There is no "|" to split plugin from command, and the answer is the same as for an unknown app
  // command.
  EXPECT_EQ(error_of(call(*app, "plugin:broken", {})), "Command plugin:broken not found");
  EXPECT_EQ(error_of(call(*app, "plugin:path|resolve_directory", {{"directory", "appData"}})),
            "ok: " + Json(app_data_dir("com.example.test")).dump());
}

TEST_F(Dispatch, GrantedCallsReachTheirPluginAndUnknownCommandsAreRefusedByName) {
  // "nope" is granted on purpose: without that, the calls would end at "not allowed" and never
  // reach the texts tested here.
  auto app =
      make_app({{"fs", {"nope"}, {}}, {"window", {"nope"}, {}}, {"store", {"get", "nope"}, {}}},
               {Plugin::Fs, Plugin::Store});
  const std::pair<const char*, const char*> cases[] = {
      {"plugin:fs|nope", "Command plugin:fs|nope not found"},
      {"plugin:store|nope", "Command plugin:store|nope not found"},
      {"plugin:window|nope", "command plugin:window|nope is not supported"},
      // Past the grants and the table, on the store's own thread.
      {"plugin:store|get", "resource id 1 is invalid"},
  };
  for (const auto& [name, error] : cases) {
    EXPECT_EQ(error_of(call(*app, name, {{"rid", 1}, {"key", "a"}})), error) << name;
  }
}

TEST_F(Dispatch, AHandlerThatThrowsIsAnsweredWithAnErrorAndTheNextCallStillRuns) {
  auto app = make_app({});
  for (const auto& [name, error] : std::vector<std::pair<std::string, std::string>>{
           {"throws", "disk on fire"}, {"throws_other", "Command throws_other failed"}}) {
    EXPECT_EQ(error_of(call(*app, name, {})), error);
    // Uses the same app, so an answer here shows that command handling outlived the exception.
    EXPECT_EQ(error_of(call(*app, "fast", {{"n", name}})), "ok: null");
  }
}

TEST(MainLoop, AClosureThatThrowsLeavesTheLoopRunning) {
  bool ran_after = false;
  post_to_main([] { throw std::runtime_error("posted work failed"); });
  post_to_main([] { throw 42; });
  post_to_main([&ran_after] { ran_after = true; });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // FALSE keeps the iteration from blocking, so the deadline is checked on every turn even if
  // nothing is posted.
  while (!ran_after && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_TRUE(ran_after);
}

} // namespace
} // namespace tessivo::shell::detail
