#include "bridge_message.h"

#include <gtest/gtest.h>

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
  for (const char* text : {R"({"token":"other","name":"x"})", R"({"name":"x"})",
                           R"({"token":"t1"})", R"({"token":"t1","name":""})", "not json",
                           R"(["t1"])", R"({"token":"t1","name":"x","bytes":"@@@@"})"}) {
    EXPECT_FALSE(decode_bridge_message(text, "t1").ok()) << text;
  }
}

TEST(BridgeMessage, RepliesAndEventsAreSafeScriptText) {
  EXPECT_EQ(encode_bridge_reply(Result<Json>(Json{1, 2})), R"({"ok":true,"value":[1,2]})");
  EXPECT_EQ(encode_bridge_reply(Result<Json>(make_error("no"))), R"({"ok":false,"error":"no"})");
  // Invalid UTF-8 from a file never breaks the reply.
  EXPECT_NO_THROW(encode_bridge_reply(Result<Json>(Json(std::string("\xff\xfe")))));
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
