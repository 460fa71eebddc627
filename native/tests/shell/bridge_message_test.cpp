#include "core/bounded_json.h"
#include "core/bridge_message.h"
#include "fuzz/mutator.h"

#include <gtest/gtest.h>
#include <set>

namespace tessivo::shell::detail {
namespace {

TEST(BridgeMessage, DecodesCallsCarryingThePageToken) {
  auto call =
      decode_bridge_message(R"({"token":"t1","name":"set_tray_title","args":{"title":"x"}})", "t1");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().name, "set_tray_title");
  EXPECT_EQ(call.value().args, (Json{{"title", "x"}}));
  EXPECT_FALSE(call.value().bytes_payload);

  auto bytes = decode_bridge_message(R"({"token":"t1","name":"x","bytes":"AAEC"})", "t1");
  ASSERT_TRUE(bytes.ok());
  EXPECT_TRUE(bytes.value().bytes_payload);
  EXPECT_EQ(bytes.value().bytes, std::string("\0\1\2", 3));

  auto no_args = decode_bridge_message(R"({"token":"t1","name":"x"})", "t1");
  ASSERT_TRUE(no_args.ok());
  EXPECT_EQ(no_args.value().args, Json::object());
}

TEST(BridgeMessage, RefusesForeignOrMalformedMessages) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"token":"other","name":"x"})", "caller not allowed"},
      {R"({"token":"t10","name":"x"})", "caller not allowed"},
      {R"({"name":"x","token":"t1"})", "caller not allowed"}, // the bridge writes the token first
      {R"({"name":"x"})", "caller not allowed"},
      {R"(["t1"])", "caller not allowed"},
      {"not json", "caller not allowed"},
      {R"({"token":"t1"})", "bridge message without a command name"},
      {R"({"token":"t1","name":""})", "bridge message without a command name"},
      {R"({"token":"t1","name":"x",)", "malformed bridge message"},
      {R"({"token":"t1","name":"x","bytes":"@@@@"})", "malformed bytes payload"},
      {R"({"token":"t1","name":"x","args":{},"binary":{"a":5}})", "malformed bytes payload"},
      {R"({"token":"t1","name":"x","args":[1],"binary":{"a":"AA=="}})", "malformed bytes payload"},
      // Places outside the tail, or not a place.
      {"{\"token\":\"t1\",\"name\":\"x\",\"bytes\":[0,8]}\nAAEC", "malformed bytes payload"},
      {"{\"token\":\"t1\",\"name\":\"x\",\"bytes\":[5,0]}\nAAEC", "malformed bytes payload"},
      {"{\"token\":\"t1\",\"name\":\"x\",\"bytes\":[18446744073709551615,4]}\nAAEC",
       "malformed bytes payload"},
      {"{\"token\":\"t1\",\"name\":\"x\",\"bytes\":[-1,4]}\nAAEC", "malformed bytes payload"},
      {"{\"token\":\"t1\",\"name\":\"x\",\"args\":{},\"binary\":{\"a\":[0,4,1]}}\nAAEC",
       "malformed bytes payload"},
      {"{\"token\":\"t1\",\"name\":\"x\",\n\"args\":{}}", "malformed bridge message"},
  };
  for (const auto& c : cases) {
    auto call = decode_bridge_message(c.text, "t1");
    ASSERT_FALSE(call.ok()) << c.text;
    EXPECT_EQ(call.error(), c.error) << c.text;
  }
}

std::string message_with_args(const std::string& args) {
  return R"({"token":"t1","name":"plugin:store|set","args":)" + args + "}";
}

TEST(BridgeMessage, RefusesDeepNestingAtTheLimitWithoutReadingFurther) {
  // The message object is one level, so arguments may nest 511 more.
  auto at_limit =
      decode_bridge_message(message_with_args(tessivo::testing::nested_json(511)), "t1");
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  Json copy = at_limit.value().args; // every walk of an accepted value is bounded
  EXPECT_FALSE(encode_bridge_reply(Result<Json>(std::move(copy))).empty());

  // Unclosed text is refused for its depth, not for its end: the parser stopped at the limit.
  for (size_t depth : {512u, 50'000u, 1'000'000u}) {
    for (bool closed : {true, false}) {
      auto call = decode_bridge_message(
          message_with_args(tessivo::testing::nested_json(depth, closed)), "t1");
      ASSERT_FALSE(call.ok()) << depth;
      EXPECT_EQ(call.error(), "bridge message refused: nesting deeper than 512 levels") << depth;
    }
  }
}

TEST(BridgeMessage, RefusesAnOversizedMessageBeforeParsingIt) {
  std::string text = message_with_args("\"");
  text.resize(max_bridge_message_size + 1, 'x');
  auto call = decode_bridge_message(text, "t1");
  ASSERT_FALSE(call.ok());
  EXPECT_EQ(call.error(), "bridge message refused: larger than 268435456 bytes");
  // A stranger learns nothing, not even the limit.
  text.replace(10, 2, "t2");
  EXPECT_EQ(decode_bridge_message(text, "t1").error(), "caller not allowed");
}

TEST(BridgeMessage, TypedArraysInTheArgumentsArriveAsBinaryValues) {
  // Inline Base64, and the bridge script's form: [offset, length] in the tail after the JSON.
  for (const char* binary : {R"("binary":{"samples":"AAAAPwAAgL8="}})",
                             "\"binary\":{\"samples\":[4,12],\"x\":[0,4]}}\nAAECAAAAPwAAgL8="}) {
    auto call = decode_bridge_message(
        std::string(
            R"({"token":"t1","name":"transcribe_whisper_audio","args":{"model":"small","samples":[]},)") +
            binary,
        "t1");
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(call.value().args["model"], "small");
    ASSERT_TRUE(call.value().args["samples"].is_binary());
    const std::vector<std::uint8_t>& bytes = call.value().args["samples"].get_binary();
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 63, 0, 0, 128, 191}));
    EXPECT_FALSE(call.value().bytes_payload);
  }
  auto whole =
      decode_bridge_message("{\"token\":\"t1\",\"name\":\"x\",\"bytes\":[0,4]}\nAAEC", "t1");
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole.value().bytes, std::string("\0\1\2", 3));
}

TEST(BridgeMessage, PartsOfALongMessageCarryTheTokenAndTheirPlace) {
  auto part = decode_bridge_part("{\"token\":\"t1\",\"part\":[1,3,7]}\n{\"a\":", "t1");
  ASSERT_TRUE(part && part->ok());
  EXPECT_EQ(part->value().index, 1u);
  EXPECT_EQ(part->value().count, 3u);
  EXPECT_EQ(part->value().message, 7u);
  EXPECT_EQ(part->value().text, "{\"a\":");
  // Not a part of this page: read as a whole message (and refused there).
  for (const char* text :
       {"{\"token\":\"t2\",\"part\":[0,2,1]}\nx", R"({"token":"t1","name":"x"})"}) {
    EXPECT_FALSE(decode_bridge_part(text, "t1").has_value()) << text;
  }
  for (const char* text :
       {"{\"token\":\"t1\",\"part\":[2,2,1]}\nx", "{\"token\":\"t1\",\"part\":[0,99999,1]}\nx",
        "{\"token\":\"t1\",\"part\":[0,2]}\nx", "{\"token\":\"t1\",\"part\":[-1,2,1]}\nx",
        "{\"token\":\"t1\",\"part\":[0,2,1]}x"}) {
    auto refused = decode_bridge_part(text, "t1");
    ASSERT_TRUE(refused.has_value()) << text;
    EXPECT_EQ(refused->error(), "malformed bridge message") << text;
  }
}

// Well-formed messages of each shape, mutated into 100,000 hostile ones with a fixed seed. Each is
// refused with one of the decoder's texts or decoded into a call whose arguments survive a copy
// and a reply; none may crash or take long.
TEST(BridgeMessage, FuzzedMessagesAreRefusedOrDecodedNeverFatal) {
  const std::vector<std::string> seeds = {
      message_with_args(
          R"({"rid":1,"key":"tessivo_ai","value":{"a":[1,2.5,null,true],"b":"議事"}})"),
      R"({"token":"t1","name":"plugin:fs|write_text_file","args":{"path":"/v/a.md","data":"# 見出し\n\u2028"}})",
      R"({"token":"t1","name":"plugin:fs|write_file","bytes":"AAECAwQ="})",
      R"({"token":"t1","name":"transcribe_whisper_audio","args":{"model":"base"},"binary":{"samples":"AAAAPw=="}})",
      std::string(R"({"token":"t1","name":"transcribe_whisper_audio","args":{"model":"base"},)") +
          R"("binary":{"samples":[0,8],"b":[8,4]}})" + "\nAAAAPw==AAEC",
      message_with_args(tessivo::testing::nested_json(40)),
  };
  const std::set<std::string> refusals = {"caller not allowed", "malformed bridge message",
                                          "malformed bytes payload",
                                          "bridge message without a command name",
                                          "bridge message refused: nesting deeper than 512 levels"};
  tessivo::testing::Mutator mutator(20261216);
  size_t decoded = 0;
  size_t refused = 0;
  for (int i = 0; i < 100'000; ++i) {
    const std::string text = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
    auto call = decode_bridge_message(text, "t1");
    if (!call.ok()) {
      ASSERT_EQ(refusals.count(call.error()), 1u) << call.error() << " for " << text;
      ++refused;
      continue;
    }
    ++decoded;
    ASSERT_FALSE(call.value().name.empty());
    Json args = call.value().args;
    const std::string reply = encode_bridge_reply(Result<Json>(std::move(args)));
    ASSERT_TRUE(parse_bounded_json(reply).ok()) << reply;
  }
  EXPECT_GT(decoded, 2'000u);
  EXPECT_GT(refused, 10'000u);
}

TEST(BridgeMessage, RepliesAndEventsAreSafeScriptText) {
  EXPECT_EQ(encode_bridge_reply(Result<Json>(Json{1, 2})), R"({"ok":true,"value":[1,2]})");
  EXPECT_EQ(encode_bridge_reply(Result<Json>(make_error("no"))), R"({"ok":false,"error":"no"})");
  // Replies are UTF-8 as is: a Japanese character costs its 3 bytes. U+2028 stays raw, which the
  // page's JSON.parse reads as the character. Invalid UTF-8 from a file, an encoded lone
  // surrogate among it, becomes U+FFFD, so the reply is always valid text.
  EXPECT_EQ(encode_bridge_reply(Result<Json>(Json("議\u2028"))),
            "{\"ok\":true,\"value\":\"議\u2028\"}");
  EXPECT_EQ(encode_bridge_reply(Result<Json>(Json(std::string("a\xff\xed\xa0\x80")))),
            "{\"ok\":true,\"value\":\"a\ufffd\ufffd\ufffd\ufffd\"}");
  // The event name and payload stay string literals, whatever they hold.
  EXPECT_EQ(event_dispatch_script("a\"); alert(1); (\"", "\u2028"),
            R"(window.__TESSIVO_IPC_DISPATCH__ && window.__TESSIVO_IPC_DISPATCH__()"
            R"("a\"); alert(1); (\"", "\u2028");)");
  EXPECT_TRUE(valid_event_name("tessivo://toggle-pip"));
  EXPECT_FALSE(valid_event_name("bad event"));
  EXPECT_FALSE(valid_event_name(""));
}

} // namespace
} // namespace tessivo::shell::detail
