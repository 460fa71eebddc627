// The bridge against the real tessivo-llm (scripted build) and against small shell programs that
// misbehave in the ways a helper can.
#include "fuzz/mutator.h"
#include "llm_bridge/bridge.h"
#include "llm_bridge/bridge_log.h"
#include "llm_helper/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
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

  TempDir dir;
  BridgeSlot slot;
  mutable int fakes = 0;
  std::mutex log_mutex;
  std::vector<std::pair<LogLevel, std::string>> log;
};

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
      auto reply = bridge_request(*bridge, std::nullopt, "", "p", 5s);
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
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p", 20s)), "r1 after the noise");
}

TEST_F(BridgeTest, ARequestWithoutReplyTimesOutAndItsLateReplyIsDropped) {
  auto bridge = start(fake_helper(R"(read a; sleep 0.4
echo '{"id":"r1","text":"late"}'
read b
echo '{"id":"r2","text":"second"}'
cat > /dev/null)"));
  ASSERT_TRUE(bridge);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "first", 100ms)),
            "error: apple-llm timeout");
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "second", 5s)), "r2 second");
}

TEST_F(BridgeTest, AHelperThatDiesFailsItsRequestsAtOnce) {
  auto bridge = start(fake_helper("read a; exit 3"));
  ASSERT_TRUE(bridge);
  auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")),
            "error: apple-llm channel closed");
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 5s);
  // The pipe has no reader any more: the write fails, and no SIGPIPE ends this process. (The
  // kernel may release the child's stdin a moment after its stdout.)
  std::string later;
  for (int i = 0; i < 50 && later != "error: Broken pipe"; ++i) {
    std::this_thread::sleep_for(20ms);
    later = outcome(bridge_request(*bridge, std::nullopt, "", "p"));
  }
  EXPECT_EQ(later, "error: Broken pipe");
  // Not started again.
  EXPECT_EQ(get_bridge(slot, search_for(TESSIVO_LLM_SCRIPTED)).value(), bridge);
}

TEST_F(BridgeTest, DrainsTheHelperErrorOutputIntoTheLog) {
  // 1 MB on stderr would fill the pipe and stall a helper whose error output nobody reads.
  auto bridge = start(fake_helper(R"(head -c 1000000 /dev/zero | tr '\0' x >&2
echo >&2; echo 'last words' >&2
read a; echo '{"id":"r1","text":"ok"}'; cat > /dev/null)"));
  ASSERT_TRUE(bridge);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p", 10s)), "r1 ok");
  for (int i = 0;
       i < 200 && (logged().empty() || logged().back().second.find("last") == std::string::npos);
       ++i) {
    std::this_thread::sleep_for(10ms);
  }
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
  // Once the helper has answered, its start is on record; a second one would be too by now.
  EXPECT_EQ(outcome(bridge_request(*bridges[0], std::nullopt, "", "p", 10s)), "r1 up");
  std::this_thread::sleep_for(100ms);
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
  std::thread asker([&] {
    in_flight = outcome(bridge_request(*bridge, std::nullopt, "", "sleep=200 busy", 10s));
  });
  // Shut down only once the helper has begun the generation.
  for (int i = 0; i < 500 && !fs::exists(log_file); ++i) {
    std::this_thread::sleep_for(2ms);
  }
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
  auto bridge = start(fake_helper("exec sleep 600"));
  ASSERT_TRUE(bridge);
  bridge->shutdown(100ms);
  EXPECT_EQ(outcome(bridge_request(*bridge, std::nullopt, "", "p")),
            "error: apple-llm bridge closed");
}

} // namespace
