// The two page commands through the program's one bridge, with the shipped tessivo-llm found
// through TESSIVO_LLM_BIN.
#include "llm_bridge/llm_commands.h"

#include <future>
#include <gtest/gtest.h>

using namespace tessivo::llm_bridge;
using tessivo::Result;

namespace {

TEST(LlmBridgeCommands, AnswerFromTheShippedHelperOnLinux) {
  ::setenv("TESSIVO_LLM_BIN", TESSIVO_LLM_BINARY, 1);

  std::promise<Result<nlohmann::json>> availability;
  // The callback holds the local promise by reference, so the test blocks on get() until the
  // answer has arrived before it goes on.
  llm_availability([&](Result<nlohmann::json> r) { availability.set_value(std::move(r)); });
  auto answer = availability.get_future().get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value().dump(),
            R"({"available":false,"reason":"unavailable: deviceNotEligible"})");

  std::promise<Result<std::string>> generation;
  llm_generate("", "こんにちは",
               [&](Result<std::string> r) { generation.set_value(std::move(r)); });
  auto text = generation.get_future().get();
  ASSERT_FALSE(text);
  // Only the reason is looked for, so the wording around it may change, while the availability
  // answer above must match to the letter.
  EXPECT_NE(text.error().find("deviceNotEligible"), std::string::npos) << text.error();
}

} // namespace
