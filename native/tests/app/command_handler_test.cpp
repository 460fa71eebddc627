/*
 * Drives command_handler with recorded calls against a fake app and checks which names it takes,
 * when the answer comes and with which text. A RecordedCall supplies the call and then holds the
 * reply, so a test hands over c.call and reads the outcome from c. A true return means only that
 * the name was taken: the reply may be there at once, or may wait for a task in app.spawned that
 * the test runs by hand. Tray titles and spawned tasks live in the FakeApp, so they do not carry
 * over from one test to the next.
 */
#include "commands/command_args.h"
#include "commands/command_handler.h"
#include "core/bridge_message.h"
#include "desktop/tray.h"
#include "fake_app.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

using shell::Json;
using testing::FakeApp;
using testing::RecordedCall;

// Names must match exactly: other letter case, a trailing space, a longer name or an empty one all
// return false. The call must also stay unanswered, since a false return leaves the reply to
// someone else.
TEST(CommandHandler, LeavesNamesOutsideTheNineToTheShell) {
  FakeApp app;
  for (const char* name : {"Set_Tray_Title", "SET_TRAY_TITLE", "set_tray_title ", "reveal",
                           "plugin:fs|exists", "", "is_engine_installed2"}) {
    RecordedCall c(name, Json::object({{"title", ""}}));
    EXPECT_FALSE(command_handler(app, c.call)) << name;
    EXPECT_FALSE(c.call.answered()) << name;
  }
  EXPECT_TRUE(app.spawned.empty());
}

TEST(CommandHandler, AnswersSynchronousCommandsBeforeReturning) {
  FakeApp app;
  // The title command changes the entry under k_tray_id, so a tray is put there first for the last
  // check to read.
  app.trays[k_tray_id] = tray_config({});
  // An answer may be a rejection here: the missing path is refused by its command, yet the call
  // still counts as answered. What matters is that nothing is left pending when the handler
  // returns.
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"set_tray_title", {{"title", "📍 議題"}}},
           {"reveal_in_finder", {{"path", "/no/such"}}},
           {"is_engine_installed", Json::object()},
           {"get_whisper_model_status", Json::object()},
           {"transcribe_whisper_audio", {{"samples", Json::array()}, {"model", "small"}}},
       }) {
    RecordedCall c(name, args);
    EXPECT_TRUE(command_handler(app, c.call)) << name;
    EXPECT_TRUE(c.answered()) << name;
  }
  EXPECT_TRUE(app.spawned.empty());
  EXPECT_EQ(app.trays[k_tray_id].title, "📍 議題");
}

// Collects keys in iteration order, so the comparison holds only if Json keeps insertion order. A
// sorted object would give exists before modelPath.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) {
    keys.push_back(key);
  }
  return keys;
}

TEST(CommandHandler, RepliesReachThePageWithTheirKeysInOrder) {
  FakeApp app;
  RecordedCall c("get_whisper_model_status", {{"model", "base"}});
  ASSERT_TRUE(command_handler(app, c.call));
  // Stops on a failed call, because c.answer is dereferenced twice below and needs a value at both
  // levels.
  ASSERT_TRUE(c.ok()) << c.error();
  // The text the page's bridge script receives, read back in the order it was written.
  const Json reply = Json::parse(shell::detail::encode_bridge_reply(**c.answer));
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"ok", "value"}));
  EXPECT_EQ(keys_of(reply["value"]),
            (std::vector<std::string>{"modelPath", "exists", "sizeBytes", "loadable", "message"}));
  EXPECT_EQ(reply["value"]["message"], "Whisper base model is not installed yet");
}

TEST(CommandHandler, RunsTheThreeTaskCommandsOnTheWorkerPool) {
  FakeApp app;
  // The first two calls lack a required key on purpose. They are still accepted without an answer,
  // which shows that the handler starts the task before any argument is looked at.
  std::vector<RecordedCall> calls = {
      {"download_whisper_model", Json::object()},
      {"apple_llm_generate", {{"system", "s"}}},
      {"apple_llm_availability", Json::object()},
  };
  for (auto& c : calls) {
    EXPECT_TRUE(command_handler(app, c.call)) << c.call.name();
    EXPECT_FALSE(c.answered()) << c.call.name();
  }
  // Tasks queue in call order, so index 0 is the download and index 1 the generate call. The size
  // is asserted because both are indexed next.
  ASSERT_EQ(app.spawned.size(), 3u);
  // Arguments are read inside the task. (The availability body would start the real helper.)
  app.spawned[0]();
  app.spawned[1]();
  EXPECT_EQ(calls[0].error(), "invalid args `model` for command `download_whisper_model`: "
                              "command download_whisper_model missing required key model");
  EXPECT_EQ(calls[1].error(), "invalid args `prompt` for command `apple_llm_generate`: "
                              "command apple_llm_generate missing required key prompt");
}

TEST(CommandHandler, RejectsBadArgumentsWithTheReadersTexts) {
  // One rejected call: args is the payload, bytes marks the call as sent with a bytes payload, and
  // error is the whole expected text.
  struct Case {
    const char* name;
    Json args;
    bool bytes;
    const char* error;
  };
  // The rows cover a missing key, a key in the wrong case (Title counts as missing), wrong types
  // and bytes payloads. The five-byte samples row holds one whole float and one byte over, so it
  // is refused by length instead of being cut to four.
  const Case cases[] = {
      {"set_tray_title", Json::object(), false,
       "invalid args `title` for command `set_tray_title`: command set_tray_title missing "
       "required key title"},
      {"set_tray_title",
       {{"Title", "x"}},
       false,
       "invalid args `title` for command `set_tray_title`: command set_tray_title missing "
       "required key title"},
      {"set_tray_title",
       {{"title", 5}},
       false,
       "invalid args `title` for command `set_tray_title`: invalid type: integer `5`, expected a "
       "string"},
      {"set_tray_title",
       {{"title", nullptr}},
       false,
       "invalid args `title` for command `set_tray_title`: invalid type: null, expected a string"},
      {"set_tray_title", Json::object(), true,
       "invalid args `title` for command `set_tray_title`: command set_tray_title expected a value "
       "for key title but the IPC call used a bytes payload"},
      {"reveal_in_finder",
       {{"path", Json::array({"/tmp"})}},
       false,
       "invalid args `path` for command `reveal_in_finder`: invalid type: sequence, expected a "
       "string"},
      {"transcribe_whisper_audio",
       {{"samples", {0.5, "a"}}, {"model", "small"}},
       false,
       "invalid args `samples` for command `transcribe_whisper_audio`: invalid type: string "
       "\"a\", expected f32"},
      {"transcribe_whisper_audio",
       {{"samples", {{"a", 1}}}, {"model", "small"}},
       false,
       "invalid args `samples` for command `transcribe_whisper_audio`: invalid type: map, "
       "expected a sequence"},
      // The first failing argument ends the call: samples is read before model.
      {"transcribe_whisper_audio",
       {{"model", 1.5}},
       false,
       "invalid args `samples` for command `transcribe_whisper_audio`: command "
       "transcribe_whisper_audio missing required key samples"},
      {"transcribe_whisper_audio",
       {{"samples", {1, 2}}, {"model", true}},
       false,
       "invalid args `model` for command `transcribe_whisper_audio`: invalid type: boolean "
       "`true`, expected a string"},
      {"transcribe_whisper_audio",
       {{"samples", Json::binary({0, 0, 128, 63, 1})}, {"model", "small"}},
       false,
       "invalid args `samples` for command `transcribe_whisper_audio`: invalid length 5, "
       "expected a whole number of 32-bit floats"},
      {"get_whisper_model_status",
       {{"model", 2.0}},
       false,
       "invalid args `model` for command `get_whisper_model_status`: invalid type: floating "
       "point `2.0`, expected a string"},
      {"get_whisper_model_status", Json::object(), true,
       "invalid args `model` for command `get_whisper_model_status`: command "
       "get_whisper_model_status expected a value for key model but the IPC call used a bytes "
       "payload"},
  };
  FakeApp app;
  app.trays[k_tray_id] = tray_config({});
  for (const auto& c : cases) {
    RecordedCall call(c.name, c.args, c.bytes);
    ASSERT_TRUE(command_handler(app, call.call));
    // Compares the full text, so a changed word, quote or number format fails the row.
    EXPECT_EQ(call.error(), c.error) << c.args.dump();
  }
  // The tray still shows the title that tray_config gives it, although several rows aimed at
  // set_tray_title.
  EXPECT_EQ(app.trays[k_tray_id].title, "🐙") << "a rejected call does not run its body";
}

TEST(CommandHandler, ReadsSamplesSentAsTheBytesOfAFloat32Array) {
  // 0.5, -2, NaN and +infinity as little-endian 32-bit floats.
  const Json bytes = Json::binary({0, 0, 0, 63, 0, 0, 0, 192, 0, 0, 192, 127, 0, 0, 128, 127});
  // Sixteen bytes make four samples, low byte first: 0, 0, 0, 192 is 0xC0000000, which is -2. The
  // reader is called directly, so no model file is involved.
  RecordedCall c("transcribe_whisper_audio", {{"samples", bytes}, {"model", "small"}});
  auto samples = read_float_array_arg(c.call, "samples");
  ASSERT_TRUE(samples) << samples.error();
  // What a JSON list cannot carry is silence, not poison for the whole window.
  EXPECT_EQ(samples.value(), (std::vector<float>{0.5f, -2.0f, 0.0f, 0.0f}));
  // Zero bytes are a whole number of floats, so the result is an empty list and not an error. The
  // absent model key does not matter, as the reader looks only at the key it is given.
  RecordedCall empty("transcribe_whisper_audio", {{"samples", Json::binary({})}});
  ASSERT_TRUE(read_float_array_arg(empty.call, "samples"));
  EXPECT_TRUE(read_float_array_arg(empty.call, "samples").value().empty());
}

TEST(CommandHandler, ModelStatusDefaultsToSmall) {
  FakeApp app;
  // For this command an absent key and a null both mean small, whereas set_tray_title rejects
  // both.
  for (const Json& args : {Json::object(), Json{{"model", nullptr}}, Json{{"model", "small"}}}) {
    RecordedCall c("get_whisper_model_status", args);
    ASSERT_TRUE(command_handler(app, c.call));
    ASSERT_TRUE(c.ok()) << c.error();
    // Searches for the file name only, because the directory before it depends on the machine.
    EXPECT_NE(c.value().value("modelPath", "").find("ggml-small.bin"), std::string::npos)
        << c.value().dump();
  }
}

TEST(CommandHandler, RevealRejectsAMissingPathWithItsText) {
  FakeApp app;
  RecordedCall c("reveal_in_finder", {{"path", "/no/such"}});
  ASSERT_TRUE(command_handler(app, c.call));
  // The rejection repeats the path as it was given, and it is there without running a task.
  EXPECT_EQ(c.error(), "path does not exist: /no/such");
}

} // namespace
} // namespace tessivo
