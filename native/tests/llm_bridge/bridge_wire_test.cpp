/*
 * Checks how a request becomes a JSON line, how a reply line becomes a Response, and how a
 * Response becomes a command's result. The steps are tested apart and without a process: values go
 * in, and the returned value or error text is compared. The cases pin down precedence and refusal,
 * such as an error outranking a text and a repeated key making a reply unreadable.
 */
#include "llm_bridge/bridge_wire.h"
#include "llm_bridge/command_results.h"

#include <gtest/gtest.h>

using namespace tessivo::llm_bridge;
using nlohmann::json;

namespace {

TEST(RequestLine, HasTheTwoShapesInKeyOrderAsCompactJson) {
  EXPECT_EQ(encode_request("r1", "availability", std::nullopt, std::nullopt).value(),
            R"({"id":"r1","op":"availability"})");
  EXPECT_EQ(encode_request("r2", std::nullopt, "", "").value(),
            R"({"id":"r2","system":"","prompt":""})");
  // The line feed, quote, tab and 0x01 must leave as escapes, since a bare line feed would split
  // the request for a line-based reader. The slash and the Japanese text stay as they are.
  EXPECT_EQ(encode_request("r3", std::nullopt, "指示\n", "a\"b\t\x01/").value(),
            "{\"id\":\"r3\",\"system\":\"指示\\n\",\"prompt\":\"a\\\"b\\t\\u0001/\"}");
}

TEST(RequestLine, TextThatIsNotUtf8FailsWithTheSerialiserText) {
  // The byte 0xff cannot occur in UTF-8, so the failure must come back in the result, not as an
  // exception.
  auto line = encode_request("r1", std::nullopt, "", "\xff");
  ASSERT_FALSE(line);
  EXPECT_NE(line.error().find("UTF-8"), std::string::npos) << line.error();
}

TEST(ReplyLine, ReadsKnownKeysAndTreatsNullAsAbsent) {
  auto r = parse_response(
      R"({"reason":null,"id":"r1","text":"答え\/","extra":{"id":1},"available":true})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().id, "r1");
  EXPECT_EQ(r.value().text, "答え/");
  EXPECT_EQ(r.value().available, true);
  EXPECT_FALSE(r.value().error);
  EXPECT_FALSE(r.value().reason);
}

TEST(ReplyLine, RejectsUnreadableLines) {
  for (const char* line : {
           R"({"text":"no id"})",
           R"({"id":null})",
           R"({"id":1})",
           R"({"id":"r1","text":5})",
           R"({"id":"r1","available":"yes"})",
           R"({"id":"r1","text":"a","text":"b"})",
           R"({"id":"r1","id":"r1"})",
           R"(["r1"])",
           R"({"id":"r1"} {"id":"r2"})",
           "not json",
       }) {
    EXPECT_FALSE(parse_response(line)) << line;
  }
  // A repeated key inside an ignored value is not a repeated key of the reply.
  EXPECT_TRUE(parse_response(R"({"id":"r1","extra":{"k":1},"more":{"k":2}})"));
}

TEST(CommandResult, GenerationPrefersErrorThenTextElseFails) {
  struct Case {
    Response reply;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {{.id = "r1", .text = "t", .error = "boom"}, "error: boom"},
           {{.id = "r1", .text = "t"}, "t"},
           {{.id = "r1", .text = ""}, ""},
           {{.id = "r1", .available = true}, "error: no text in response"},
       }) {
    auto result = generation_result(c.reply);
    // Folding both outcomes into one string lets a table entry expect either a text or a failure.
    EXPECT_EQ(result ? result.value() : "error: " + result.error(), c.expected);
  }
}

TEST(CommandResult, AvailabilityDefaultsMissingFields) {
  EXPECT_EQ(availability_result({.id = "r1"}).value().dump(), R"({"available":false,"reason":""})");
  EXPECT_EQ(availability_result({.id = "r1", .available = true, .reason = "available"}).value(),
            (json{{"available", true}, {"reason", "available"}}));
  // The error wins even beside available = true, so no JSON is produced.
  auto failed = availability_result({.id = "r1", .error = "bad", .available = true});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "bad");
}

} // namespace
