// Drives the real tessivo-llm program over its pipes: the scripted build for protocol and
// scheduling, the shipped build for what Linux answers.
#include "fuzz/mutator.h"
#include "helper_process.h"
#include "temp_dir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

using nlohmann::json;
using tessivo::testing::HelperProcess;
using tessivo::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// Runs the scripted helper as a child and steers it through files in a folder that belongs to one
// test. The log shows which generations have started, and creating a gate file lets a held
// generation finish. Tests can therefore fix the order of events without relying on how long a
// generation takes.
class ScriptedHelper : public ::testing::Test {
protected:
  /** Starts the scripted helper with a script that logs generations to log.txt. */
  std::unique_ptr<HelperProcess> start(const std::string& script = "available") {
    // The log command follows the caller's script, so every test gets a log. The variable must be
    // set before the child is started, because a later change in this process would not reach it.
    auto file = dir.write("model.txt", script + "\nlog " + log_path().string() + "\n");
    ::setenv("TESSIVO_LLM_FAKE_MODEL", file.c_str(), 1);
    auto helper = std::make_unique<HelperProcess>(TESSIVO_LLM_SCRIPTED);
    // ASSERT_TRUE cannot be used here, as it needs a function that returns void.
    EXPECT_TRUE(helper->started());
    return helper;
  }

  std::filesystem::path log_path() const { return dir / "log.txt"; }
  // A prompt that holds its generation until the named file exists. The log repeats the prompt, so
  // "start " + gate("a") is also the line to look for there.
  std::string gate(const std::string& name) const { return "gate=" + (dir / name).string(); }
  void open_gate(const std::string& name) const { dir.write(name, ""); }

  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    // Before the first generation the file may not exist; the read then yields no lines, which
    // lets wait_log start polling at once.
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  /** Waits until the log holds `count` lines and returns it (the test's timeout guards a hang). */
  std::vector<std::string> wait_log(size_t count) const {
    while (log_lines().size() < count) {
      std::this_thread::sleep_for(5ms);
    }
    // The log is read again here, so the result can hold more than `count` lines if another was
    // written in between.
    return log_lines();
  }

  static json reply(HelperProcess& helper) {
    auto line = helper.out().next();
    EXPECT_TRUE(line.has_value()) << "no reply";
    // EXPECT_TRUE does not stop the test, so a missing line becomes a null value for the caller's
    // comparison to fail on.
    return line ? json::parse(*line) : json();
  }

  // No system text is sent, which is why the scripted answers to these requests begin with "[] ".
  static std::string generate(const std::string& id, const std::string& prompt) {
    return json{{"id", id}, {"prompt", prompt}}.dump();
  }

  TempDir dir;
};

TEST_F(ScriptedHelper, AnswersEachLineByTheProtocolRules) {
  auto helper = start();
  struct Case {
    std::string line;
    json expected;
  };
  // A missing or null id is answered as "_". The op is matched by exact case, so "Availability"
  // with a prompt runs as a generation, and unknown keys are ignored.
  const std::vector<Case> cases = {
      {R"({"id":"a","op":"availability"})",
       {{"id", "a"}, {"available", true}, {"reason", "available"}}},
      {R"({"id":"b","op":"availability","prompt":"ignored"})",
       {{"id", "b"}, {"available", true}, {"reason", "available"}}},
      {R"({"op":"availability"})", {{"id", "_"}, {"available", true}, {"reason", "available"}}},
      {R"({"id":"c","op":"Availability","prompt":"hi"})", {{"id", "c"}, {"text", "[] hi"}}},
      {R"({"id":"d","system":"sys","prompt":"日本語","extra":[1,{"x":2}]})",
       {{"id", "d"}, {"text", "[sys] 日本語"}}},
      {R"({"prompt":"no id"})", {{"id", "_"}, {"text", "[] no id"}}},
      {R"({"id":null,"system":null,"prompt":"nulls"})", {{"id", "_"}, {"text", "[] nulls"}}},
      {R"({"id":"e","prompt":"   "})", {{"id", "e"}, {"text", "[]    "}}},
      {R"({"id":"f","prompt":""})", {{"id", "f"}, {"error", "missing prompt"}}},
      {R"({"id":"g","system":"only"})", {{"id", "g"}, {"error", "missing prompt"}}},
      {R"({"id":"h","prompt":"fail=model refused"})", {{"id", "h"}, {"error", "model refused"}}},
      {R"({"id":"i","prompt":"a\nb\u0001\"c\"/"})", {{"id", "i"}, {"text", "[] a\nb\u0001\"c\"/"}}},
  };
  // Each reply is read before the next request goes out, so concurrent handling cannot change the
  // order. Comparing parsed JSON leaves the key order free.
  for (const Case& c : cases) {
    helper->send_line(c.line);
    EXPECT_EQ(reply(*helper), c.expected) << c.line;
  }
}

TEST_F(ScriptedHelper, UnreadableLinesGetOneDecodeErrorEach) {
  auto helper = start();
  for (const std::string line :
       {"", "not json", "[1,2]", "\"text\"", R"({"id":5,"prompt":"x"})", R"({"prompt":["x"]})",
        R"({"id":"a","op":true})", R"({"id":"a"} trailing)", "{\"id\":\"\xff\"}"}) {
    helper->send_line(line);
    json r = reply(*helper);
    // The request's own id is not echoed even where it could be read: {"id":"a","op":true} is also
    // answered as "decode-error". One helper serves the whole list, so a bad line must not end it.
    EXPECT_EQ(r["id"], "decode-error") << line;
    EXPECT_EQ(r["error"].get<std::string>().rfind("invalid json: ", 0), 0u) << r;
    EXPECT_EQ(r.size(), 2u) << r;
  }
}

TEST_F(ScriptedHelper, WritesTheStartUpLineAndExitsZeroOnEmptyInput) {
  auto helper = start();
  helper->close_input();
  EXPECT_EQ(helper->err().next(), "[tessivo-llm] ready");
  EXPECT_TRUE(helper->out().ends());
  EXPECT_EQ(helper->exit_status(), 0);
}

TEST_F(ScriptedHelper, AnswersALastLineThatHasNoLineFeed) {
  auto helper = start();
  helper->send(R"({"id":"last","prompt":"p"})");
  // With no line feed sent, only the end of input tells the helper that the line is complete.
  helper->close_input();
  EXPECT_EQ(reply(*helper), (json{{"id", "last"}, {"text", "[] p"}}));
  EXPECT_EQ(helper->exit_status(), 0);
}

TEST_F(ScriptedHelper, RunsTwoGenerationsAtATimeAndAdmitsWaitersInArrivalOrder) {
  auto helper = start();
  for (const char* name : {"a", "b", "c", "d"}) {
    helper->send_line(generate(name, gate(name)));
  }
  auto started = wait_log(2);
  // That something does not happen can only be checked by waiting a while; without the pause a
  // wrongly started third generation might not be in the log yet.
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(log_lines(), started) << "a third generation started while two ran";
  // Compared as a set because a and b run together and may log their starts in either order.
  EXPECT_EQ(std::set(started.begin(), started.end()),
            (std::set<std::string>{"start " + gate("a"), "start " + gate("b")}));

  open_gate("a");
  EXPECT_EQ(reply(*helper)["id"], "a");
  // Releasing a takes the log from two lines to four, and the last must be the start of c. The
  // fourth request stays out because b and c now fill both slots.
  auto after_a = wait_log(4);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(log_lines().size(), 4u);
  EXPECT_EQ(after_a.back(), "start " + gate("c")) << "the first waiter must get the slot";

  open_gate("b");
  EXPECT_EQ(reply(*helper)["id"], "b");
  open_gate("c");
  open_gate("d");
  // Once b is done c and d may run together, so their replies can come in either order.
  std::set<std::string> rest{reply(*helper)["id"], reply(*helper)["id"]};
  EXPECT_EQ(rest, (std::set<std::string>{"c", "d"}));
}

TEST_F(ScriptedHelper, AvailabilityWaitsBehindTwoGenerationsThenOvertakesTheSecond) {
  auto helper = start();
  helper->send_line(generate("g1", gate("1")));
  helper->send_line(generate("g2", gate("2")));
  helper->send_line(R"({"id":"av","op":"availability"})");
  // Both slots are held by closed gates, so even an availability request gets no answer yet.
  EXPECT_FALSE(helper->out().next(300ms).has_value());

  open_gate("1");
  EXPECT_EQ(reply(*helper)["id"], "g1");
  // Gate 2 is still closed, so this reply shows that the request took the slot g1 left and did not
  // wait for g2.
  EXPECT_EQ(reply(*helper)["id"], "av");
  open_gate("2");
  EXPECT_EQ(reply(*helper)["id"], "g2");
}

TEST_F(ScriptedHelper, EndOfInputAnswersEveryRequestInFlightBeforeExiting) {
  auto helper = start();
  for (const char* name : {"a", "b", "c"}) {
    helper->send_line(generate(name, gate(name)));
  }
  // Input ends while two generations can run and the third still has to wait for a slot; the
  // waiting one must be answered too.
  helper->close_input();
  wait_log(2);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(helper->exited());

  for (const char* name : {"a", "b", "c"}) {
    open_gate(name);
  }
  std::set<std::string> ids{reply(*helper)["id"], reply(*helper)["id"], reply(*helper)["id"]};
  EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "c"}));
  // Checked after three replies, this shows that no request was answered twice.
  EXPECT_TRUE(helper->out().ends());
  EXPECT_EQ(helper->exit_status(), 0);
}

TEST_F(ScriptedHelper, LongRepliesFromConcurrentRequestsNeverInterleave) {
  auto helper = start();
  const int count = 40;
  // Writing needs its own thread: about 4 MB goes each way, and if nobody read the replies
  // meanwhile, both processes could block on full pipes.
  std::thread writer([&] {
    for (int i = 0; i < count; ++i) {
      helper->send_line(
          generate("r" + std::to_string(i), std::string(100'000, static_cast<char>('a' + i % 26))));
    }
  });
  std::set<std::string> ids;
  for (int i = 0; i < count; ++i) {
    json r = reply(*helper);
    std::string id = r["id"];
    ids.insert(id);
    // The id tells which letter to expect, whatever the order: r27 gives 27 % 26 = 1, so its text
    // must be all 'b'. A piece of another reply would break the match or the parsing.
    int n = std::stoi(id.substr(1));
    EXPECT_EQ(r["text"], "[] " + std::string(100'000, static_cast<char>('a' + n % 26)));
  }
  writer.join();
  EXPECT_EQ(ids.size(), static_cast<size_t>(count));
}

// 10,000 mutated request lines (fixed seed), with arguments nested up to a million deep: each
// line gets exactly one reply line that carries an id, and the program ends normally.
TEST_F(ScriptedHelper, FuzzedLinesGetOneReplyEach) {
  auto helper = start();
  const std::vector<std::string> seeds = {
      generate("a", "こんにちは"), R"({"id":"b","op":"availability"})",
      R"({"id":"c","system":"要約して","prompt":"議事録\n","extra":{"x":[1,2]}})"};
  tessivo::testing::Mutator mutator(5102);
  std::vector<std::string> lines;
  for (int i = 0; i < 10'000; ++i) {
    std::string line = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
    // A mutation can put a line feed into a line, which the helper would count as two requests;
    // replacing it keeps one entry equal to one expected reply.
    std::replace(line.begin(), line.end(), '\n', ' ');
    lines.push_back(std::move(line));
  }
  for (size_t depth : {50'000u, 1'000'000u}) {
    lines.push_back(R"({"id":"deep","prompt":"p","extra":)" + tessivo::testing::nested_json(depth) +
                    "}");
    lines.push_back(R"({"id":"open","prompt":)" + tessivo::testing::nested_json(depth, false));
  }
  std::thread writer([&] {
    for (const auto& line : lines) {
      helper->send_line(line);
    }
    // Closing the input after the last line lets the helper finish and end its output, which ends
    // the reading loop below.
    helper->close_input();
  });
  size_t replies = 0;
  while (auto line = helper->out().next()) {
    // Parsing without exceptions turns a malformed reply into a value that is not an object, so
    // the check below fails and prints the line.
    json r = json::parse(*line, nullptr, false);
    ASSERT_TRUE(r.is_object() && r.contains("id") && r["id"].is_string()) << *line;
    ++replies;
  }
  writer.join();
  EXPECT_EQ(replies, lines.size());
  EXPECT_EQ(helper->exit_status(), 0);
}

TEST_F(ScriptedHelper, ReportsAnUnavailableModelWithItsReason) {
  // The word after "unavailable" in the script comes back after "unavailable: " in the reason.
  auto helper = start("unavailable modelNotReady");
  helper->send_line(R"({"id":"r1","op":"availability"})");
  EXPECT_EQ(reply(*helper),
            (json{{"id", "r1"}, {"available", false}, {"reason", "unavailable: modelNotReady"}}));
}

TEST(ShippedHelper, OnLinuxTheOnDeviceModelIsUnavailable) {
  ::unsetenv("TESSIVO_LLM_FAKE_MODEL");
  HelperProcess helper(TESSIVO_LLM_BINARY);
  ASSERT_TRUE(helper.started());
  helper.send_line(R"({"id":"r1","op":"availability"})");
  helper.send_line(R"({"id":"r2","system":"","prompt":"こんにちは"})");
  helper.close_input();
  std::map<std::string, json> replies;
  // The two requests may be answered in either order, so replies are stored by id. A missing line
  // becomes an empty object, which leaves its entry to fail the checks below.
  for (int i = 0; i < 2; ++i) {
    json r = json::parse(helper.out().next().value_or("{}"));
    replies[r.value("id", "")] = r;
  }
  EXPECT_EQ(
      replies["r1"],
      (json{{"id", "r1"}, {"available", false}, {"reason", "unavailable: deviceNotEligible"}}));
  EXPECT_TRUE(replies["r2"].contains("error"));
  EXPECT_FALSE(replies["r2"].contains("text"));
  EXPECT_EQ(helper.err().next(), "[tessivo-llm] ready");
  EXPECT_EQ(helper.exit_status(), 0);
}

} // namespace
