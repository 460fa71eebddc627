// A process that uses the program's one bridge the way the application does, then ends: with
// the application's shutdown ("shutdown", a generation still in flight) or without it ("plain",
// the bridge still running while static objects go). Its exit status is the test.
#include "llm_bridge/llm_commands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>
#include <thread>

using namespace tessivo::llm_bridge;
using tessivo::Result;

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "exit probe: %s\n", what.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "plain";
  ::setenv("TESSIVO_LLM_BIN", mode == "shutdown" ? TESSIVO_LLM_SCRIPTED : TESSIVO_LLM_BINARY, 1);

  std::promise<Result<nlohmann::json>> availability;
  llm_availability([&](Result<nlohmann::json> r) { availability.set_value(std::move(r)); });
  auto answer = availability.get_future().get();
  if (!answer) {
    return fail(answer.error());
  }
  if (mode != "shutdown") {
    return 0;
  }

  // The helper is mid-generation when the application ends: it still answers, then exits.
  std::promise<Result<std::string>> generation;
  llm_generate("s", "sleep=300 last",
               [&](Result<std::string> r) { generation.set_value(std::move(r)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  shutdown_llm_bridge();
  // The reply is delivered before the shutdown returns; the thread that waited for it hands it
  // to the callback a moment later.
  auto future = generation.get_future();
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    return fail("the request in flight was not answered at the shutdown");
  }
  auto text = future.get();
  if (!text || text.value() != "[s] sleep=300 last") {
    return fail("in-flight generation: " + (text ? text.value() : text.error()));
  }

  std::promise<Result<std::string>> late;
  llm_generate("s", "p", [&](Result<std::string> r) { late.set_value(std::move(r)); });
  auto refused = late.get_future().get();
  if (refused || refused.error() != "apple-llm bridge closed") {
    return fail("after shutdown: " + (refused ? refused.value() : refused.error()));
  }
  return 0;
}
