// The bridge against the real tessivo-llm (scripted build) and against small shell programs that
// misbehave in the ways a helper can.
#include "fuzz/mutator.h"
#include "llm_bridge/bridge.h"
#include "llm_bridge/bridge_log.h"
#include "llm_helper/temp_dir.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace tessivo::llm_bridge;
using namespace std::chrono_literals;
using tessivo::Result;
using tessivo::testing::TempDir;

namespace {

class BridgeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv("TESSIVO_LLM_FAKE_MODEL");
    set_log_sink([this](LogLevel level, std::string_view message) {
      std::lock_guard lock(log_mutex);
      log.emplace_back(level, std::string(message));
      log_grew.notify_all();
    });
  }
  void TearDown() override { set_log_sink({}); }

  /** A search that finds nothing but `bin` (through TESSIVO_LLM_BIN). */
  HelperSearch search_for(const fs::path& bin) const {
    return {.env_bin = bin.string(),
            .resource_dir = {},
            .executable = dir / "nowhere" / "Tessivo",
            .working_dir = dir / "nowhere"};
  }

  /** A shell program standing in for tessivo-llm. */
  fs::path fake_helper(const std::string& body) const {
    auto path = dir.write("fake-" + std::to_string(++fakes) + ".sh", "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  std::shared_ptr<Bridge> start(const fs::path& bin) {
    auto bridge = get_bridge(slot, search_for(bin));
    EXPECT_TRUE(bridge) << bridge.error();
    return bridge ? bridge.value() : nullptr;
  }

  static std::string outcome(const Result<Response>& reply) {
    if (!reply) {
      return "error: " + reply.error();
    }
    return reply.value().id + " " + reply.value().text.value_or("(no text)");
  }

  std::vector<std::pair<LogLevel, std::string>> logged() {
    std::lock_guard lock(log_mutex);
    return log;
  }

  /** Waits until a logged line contains `text` (the test's timeout guards a hang). */
  void wait_for_log(const std::string& text) {
    std::unique_lock lock(log_mutex);
    log_grew.wait(lock, [&] {
      return std::any_of(log.begin(), log.end(),
                         [&](const auto& line) { return line.second.find(text) != npos; });
    });
  }

  /** A fake helper that writes its process id to a file first; the process keeps it on exec. */
  fs::path fake_helper_with_pid(const fs::path& pid_file, const std::string& body) const {
    return fake_helper("echo $$ > '" + pid_file.string() + "'\n" + body);
  }

  TempDir dir;
  BridgeSlot slot;
  mutable int fakes = 0;
  std::mutex log_mutex;
  std::condition_variable log_grew;
  std::vector<std::pair<LogLevel, std::string>> log;
  static constexpr auto npos = std::string::npos;
};

/** A reply clock that moves only when the test advances it. */
class FakeReplyClock final : public ReplyClock {
public:
  bool wait(std::future<Response>& reply, std::chrono::milliseconds timeout) const override {
    std::unique_lock lock(m_mutex);
    const auto deadline = m_now + timeout;
    ++m_waiting;
    m_changed.notify_all();
    // Wakes for the reply or for the test's advance, whichever comes first.
    while (m_now < deadline && reply.wait_for(0s) != std::future_status::ready) {
      m_changed.wait_for(lock, 1ms);
    }
    --m_waiting;
    return reply.wait_for(0s) == std::future_status::ready;
  }

  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(m_mutex);
    m_now += by;
    m_changed.notify_all();
  }

  /** Returns once a request waits on this clock. */
  void wait_for_waiter() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_waiting > 0; });
  }

private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  mutable int m_waiting = 0;
  std::chrono::milliseconds m_now{0};
};

/** Waits until `done()` holds, looking again every few milliseconds; the test's timeout guards a
 *  hang. */
template <typename F> void wait_until(F done) {
  while (!done()) {
    std::this_thread::sleep_for(2ms);
  }
}

/** The state letter of a process in /proc ('Z' once it has exited and not been reaped). */
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

pid_t read_pid(const fs::path& file) {
  pid_t pid = 0;
  wait_until([&] {
    std::ifstream in(file);
    return static_cast<bool>(in >> pid);
  });
  return pid;
}

/** Processes whose command line names `program`. */
int processes_running(const fs::path& program) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    count += cmdline.find(program.string()) != std::string::npos ? 1 : 0;
  }
  return count;
}

TEST_F(BridgeTest, StartsTheHelperOnceAndNumbersRequestsFromR1) {
  auto bridge = start(TESSIVO_LLM_SCRIPTED);
  ASSERT_TRUE(bridge);
  auto availability = bridge_request(*bridge, "availability", std::nullopt, std::nullopt);
  ASSERT_TRUE(availability) << availability.error();
  EXPECT_EQ(availability.value().id, "r1");
  EXPECT_EQ(availability.value().available, true);
  EXPECT_EQ(availability.value().reason, "available");

  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "sys", "質問")), "r2 [sys] 質問");
  EXPECT_EQ(get_bridge(slot, search_for(TESSIVO_LLM_SCRIPTED)).value(), bridge);
}

TEST_F(BridgeTest, ConcurrentRequestsEachGetTheirOwnReply) {
  auto bridge = start(TESSIVO_LLM_SCRIPTED);
  ASSERT_TRUE(bridge);
  std::vector<std::string> texts(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      // Early requests sleep longest, so replies come back out of order.
      auto prompt = "sleep=" + std::to_string((8 - i) * 15) + " n" + std::to_string(i);
      auto reply = bridge_request(*bridge, std::nullopt, "", prompt);
      texts[i] = reply ? reply.value().text.value_or("") : reply.error();
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(texts[i], "[] sleep=" + std::to_string((8 - i) * 15) + " n" + std::to_string(i));
  }
}

TEST_F(BridgeTest, MatchesRepliesByIdAndSkipsNoise) {
  auto bridge = start(fake_helper(R"(read a; read b
echo ''
echo 'not json'
echo '{"id":"r9","text":"nobody asked"}'
echo '  {"id":"r2","text":"two"}  '
echo '{"id":"r1","text":"one","unknown":[1]}'
cat > /dev/null)"));
  ASSERT_TRUE(bridge);
  std::map<std::string, std::string> replies;
  std::mutex m;
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      auto reply = bridge_request(*bridge, std::nullopt, "", "p");
      std::lock_guard lock(m);
      replies[reply ? reply.value().id : "error"] = reply ? *reply.value().text : reply.error();
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(replies, (std::map<std::string, std::string>{{"r1", "one"}, {"r2", "two"}}));
  bool warned = false;
  for (const auto& [level, message] : logged()) {
    warned |= level == LogLevel::warning && message.rfind("[apple_llm] parse error: ", 0) == 0 &&
              message.ends_with(": not json");
  }
  EXPECT_TRUE(warned);
}

// 10,000 mutated reply lines (fixed seed), deep nesting among them, from a helper that then
// answers: the reader skips every unreadable or unknown line and delivers the real reply.
TEST_F(BridgeTest, FuzzedHelperOutputIsSkippedAndTheRealReplyStillArrives) {
  const std::vector<std::string> seeds = {R"({"id":"zz9","text":"生成された文"})",
                                          R"({"id":"zz8","available":true,"reason":"available"})",
                                          R"({"id":"zz7","error":"model refused","text":null})"};
  tessivo::testing::Mutator mutator(4104);
  std::string noise;
  for (int i = 0; i < 10'000; ++i) {
    std::string line = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
    std::replace(line.begin(), line.end(), '\n', ' ');
    noise += line + "\n";
  }
  for (size_t depth : {50'000u, 1'000'000u}) {
    noise += R"({"id":"zz6","text":"t","x":)" + tessivo::testing::nested_json(depth) + "}\n";
    noise += tessivo::testing::nested_json(depth, false) + "\n";
  }
  const auto noise_file = dir.write("noise.txt", noise);
  auto bridge = start(fake_helper("read a; cat '" + noise_file.string() + R"('
echo '{"id":"r1","text":"after the noise"}'
cat > /dev/null)"));
  ASSERT_TRUE(bridge);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")), "r1 after the noise");
}

TEST_F(BridgeTest, ARequestWithoutReplyTimesOutAndItsLateReplyIsDropped) {
  // The first reply comes only once the second request is in, long after the first gave up.
  auto bridge = start(fake_helper(R"(read a; read b
echo '{"id":"r1","text":"late"}'
echo '{"id":"r2","text":"second"}'
cat > /dev/null)"));
  ASSERT_TRUE(bridge);
  FakeReplyClock clock;
  std::string first;
  std::thread asker(
      [&] { first = outcome(bridge_request(*bridge, std::nullopt, "", "first", 100ms, clock)); });
  clock.wait_for_waiter();
  clock.advance(100ms);
  asker.join();
  EXPECT_EQ(first, "error: apple-llm timeout");
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "second")), "r2 second");
}

TEST_F(BridgeTest, AHelperThatDiesFailsItsRequestsAtOnce) {
  const auto pid_file = dir / "helper.pid";
  auto bridge = start(fake_helper_with_pid(pid_file, "read a; exit 3"));
  ASSERT_TRUE(bridge);
  // With an hour to wait, only the helper's end can answer before the test's timeout.
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p", std::chrono::hours(1))),
            "error: apple-llm channel closed");
  // Once the helper has exited the pipe has no reader: the write fails, and no SIGPIPE ends this
  // process.
  const pid_t helper = read_pid(pid_file);
  wait_until([&] { return process_state(helper) == 'Z'; });
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")), "error: Broken pipe");
  // Not started again.
  EXPECT_EQ(get_bridge(slot, search_for(TESSIVO_LLM_SCRIPTED)).value(), bridge);
}

TEST_F(BridgeTest, DrainsTheHelperErrorOutputIntoTheLog) {
  // 1 MB on stderr would fill the pipe and stall a helper whose error output nobody reads.
  auto bridge = start(fake_helper(R"(head -c 1000000 /dev/zero | tr '\0' x >&2
echo >&2; echo 'last words' >&2
read a; echo '{"id":"r1","text":"ok"}'; cat > /dev/null)"));
  ASSERT_TRUE(bridge);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")), "r1 ok");
  wait_for_log("last words");
  ASSERT_FALSE(logged().empty());
  EXPECT_EQ(logged().back(),
            std::make_pair(LogLevel::info, std::string("[tessivo-llm:stderr] last words")));
}

TEST_F(BridgeTest, AFailedStartIsStoredAndNeverRetried) {
  auto bin = dir.write("tessivo-llm", "#!/bin/sh\ncat\n");
  fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_write);
  const std::string expected = "spawn " + bin.string() + ": Permission denied";

  auto first = get_bridge(slot, search_for(bin));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), expected);
  fs::permissions(bin, fs::perms::owner_all);
  for (const fs::path& next : {bin, fs::path(TESSIVO_LLM_SCRIPTED)}) {
    auto again = get_bridge(slot, search_for(next));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), expected);
  }
}

TEST_F(BridgeTest, AMissingHelperIsLookedForAgainOnEveryRequest) {
  const fs::path link = dir / "bin" / "tessivo-llm";
  auto missing = get_bridge(slot, search_for(link));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "tessivo-llm helper not found");

  fs::create_directories(link.parent_path());
  fs::create_symlink(TESSIVO_LLM_SCRIPTED, link);
  auto bridge = start(link);
  ASSERT_TRUE(bridge);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")), "r1 [] p");

  // Removed while it runs: the search fails although the process lives on.
  fs::remove(link);
  auto gone = get_bridge(slot, search_for(link));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "tessivo-llm helper not found");
  fs::create_symlink(TESSIVO_LLM_SCRIPTED, link);
  EXPECT_EQ(get_bridge(slot, search_for(link)).value(), bridge);
}

TEST_F(BridgeTest, RacingFirstRequestsStartOneHelper) {
  auto starts = dir / "starts.txt";
  auto bin = fake_helper("echo started >> '" + starts.string() +
                         "'; read a; echo '{\"id\":\"r1\",\"text\":\"up\"}'; cat > /dev/null");
  std::vector<std::shared_ptr<Bridge>> bridges(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      auto bridge = get_bridge(slot, search_for(bin));
      bridges[i] = bridge ? bridge.value() : nullptr;
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  for (const auto& b : bridges) {
    EXPECT_EQ(b, bridges[0]);
  }
  ASSERT_TRUE(bridges[0]);
  // Once the helper has answered, its start is on record; a second one would still be running,
  // since every helper waits for its input to end.
  EXPECT_EQ(outcome(bridge_request(*bridges[0], std::nullopt, "", "p")), "r1 up");
  EXPECT_EQ(processes_running(bin), 1);
  std::ifstream in(starts);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
  }
  EXPECT_EQ(lines, 1);
}

TEST_F(BridgeTest, ShutdownLetsTheHelperAnswerWhatItHasThenRefusesRequests) {
  auto log_file = dir / "model.log";
  auto script = dir.write("model.txt", "log " + log_file.string() + "\n");
  ::setenv("TESSIVO_LLM_FAKE_MODEL", script.c_str(), 1);
  auto bridge = start(TESSIVO_LLM_SCRIPTED);
  ASSERT_TRUE(bridge);
  std::string in_flight;
  std::thread asker(
      [&] { in_flight = outcome(bridge_request(*bridge, std::nullopt, "", "sleep=200 busy")); });
  // Shut down only once the helper has begun the generation.
  wait_until([&] { return fs::exists(log_file); });
  bridge->shutdown();
  asker.join();
  EXPECT_EQ(in_flight, "r1 [] sleep=200 busy");
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")),
            "error: apple-llm bridge closed");
  bridge->shutdown(); // a second time changes nothing
}

TEST_F(BridgeTest, ShutdownWaitsNoLongerThanItsGraceForAHelperThatStaysUp) {
  // A helper that would stay up for ten minutes: shutdown returns only by ending it after its
  // grace (a shutdown that waited for it would run into the test's timeout).
  const auto pid_file = dir / "helper.pid";
  auto bridge = start(fake_helper_with_pid(pid_file, "exec sleep 600"));
  ASSERT_TRUE(bridge);
  const pid_t helper = read_pid(pid_file);
  // The bridge never kills its helper: the test ends the one it started.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> ender(&helper, [](const pid_t* pid) {
    ::kill(*pid, SIGKILL);
    ::waitpid(*pid, nullptr, 0);
  });
  bridge->shutdown(100ms);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")),
            "error: apple-llm bridge closed");
  EXPECT_NE(process_state(helper), 'Z');
}

} // namespace
