/*
 * Drives the speech recognizer commands through the application's command handler, as the page's
 * bridge would, and checks both the answers and the events. Each command goes through call(),
 * which runs the handler and its spawned work and folds the answer into an object with either "ok"
 * or "error". Audio travels as raw float bytes in a binary JSON value. Session events come back
 * separately, through the app's emit(), and are collected in its log, so tests wait there for
 * "final" or "end" after the commands have been answered.
 */
#include "commands/command_handler.h"
#include "event_log.h"
#include "fake_app.h"
#include "speech_audio.h"
#include "test_support.h"
#include "tiny_model.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace tessivo {
namespace {

using shell::Json;
using testing::RecordedCall;

/** Events come from recognizer threads of the application's service, which outlives this
 *  app: the log is the last thing a worker touches, so the test may end once it saw the end. */
class App : public testing::FakeApp {
public:
  void emit(const std::string& event, const Json& payload) override {
    // Other events of the application are left out of the log, so summaries hold speech events
    // only.
    if (event.rfind("tessivo://speech-", 0) == 0) {
      std::string kind = event.substr(std::strlen("tessivo://speech-"));
      if (kind == "result") {
        kind = payload["isFinal"].get<bool>() ? "final" : "interim";
      }
      // One expression serves each kind: a result has an index and a transcript, an error only its
      // message, and an end neither, which gives index 0 and empty text.
      log.add({kind, payload.value("resultIndex", std::size_t{0}),
               payload.value("transcript", payload.value("error", std::string()))});
    }
  }
  speech_recognizer::testing::EventLog log;
};

/** The samples as the bridge hands them over: the bytes of a Float32Array. */
Json float32_bytes(const std::vector<float>& samples) {
  // Four bytes per sample in the machine's own byte order, so a frame of 4,095 samples becomes
  // 16,380 bytes.
  std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return Json::binary(std::move(bytes));
}

Json call(App& app, const std::string& name, Json args) {
  RecordedCall c(name, std::move(args));
  // The handler returns whether it knows the command; success or failure of the command itself is
  // in the recorded answer.
  EXPECT_TRUE(command_handler(app, c.call)) << name;
  // A command may leave its work to a spawned task, so that has to run before the answer is looked
  // at.
  app.run_spawned();
  EXPECT_TRUE(c.answered()) << name;
  return c.ok() ? Json{{"ok", c.value()}} : Json{{"error", c.error()}};
}

/** Feeds the samples to the session in frames of 4,095 (the bridge's frames need not be whole
 *  blocks). */
void feed_frames(App& app, const Json& session, const std::vector<float>& audio) {
  // Only whole frames are sent and the remainder is dropped: 2 s is 32,000 samples, of which seven
  // frames carry 28,665.
  for (std::size_t at = 0; at + 4095 <= audio.size(); at += 4095) {
    std::vector<float> frame(audio.begin() + static_cast<std::ptrdiff_t>(at),
                             audio.begin() + static_cast<std::ptrdiff_t>(at + 4095));
    EXPECT_EQ(call(app, "speech_recognizer_feed",
                   {{"sessionId", session}, {"samples", float32_bytes(frame)}}),
              Json({{"ok", nullptr}}));
  }
}

/** A models folder holding the tiny model as "small", and a data folder of its own. */
class SpeechCommandsWithSmallModel : public ::testing::Test {
protected:
  SpeechCommandsWithSmallModel() {
    whisper::testing::write_tiny_model(dir.path() / "ggml-small.bin");
  }

  // The folder must stay the first member: the two variables below are built from its path, and
  // they are restored before it is removed.
  whisper::testing::TempDir dir;
  whisper::testing::ScopedEnv models{"TESSIVO_WHISPER_MODELS_DIR", dir.path().string()};
  whisper::testing::ScopedEnv data{"XDG_DATA_HOME", (dir.path() / "data").string()};
};

/** Starts a session on "small" without interim results; its id, or null when it did not start. */
Json start_small(App& app, Json tuning) {
  auto started = call(app, "speech_recognizer_start",
                      {{"lang", "ja-JP"},
                       {"interimResults", false},
                       {"model", "small"},
                       {"tuning", std::move(tuning)}});
  // A failed start is recorded without leaving the function, which has to return a value; callers
  // check the id themselves before using it.
  EXPECT_TRUE(started.contains("ok")) << started.dump();
  return started.contains("ok") ? started["ok"]["sessionId"] : Json();
}

TEST(SpeechRecognizerCommands, StartFailsWithoutAModelAndArgumentsAreChecked) {
  whisper::testing::TempDir dir;
  whisper::testing::ScopedEnv models("TESSIVO_WHISPER_MODELS_DIR",
                                     (dir.path() / "models").string());
  whisper::testing::ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
  App app;
  // interimResults and tuning are left out, and the request still gets as far as the model lookup,
  // so both are optional.
  const auto missing = call(app, "speech_recognizer_start", {{"lang", "ja-JP"}, {"model", "base"}});
  EXPECT_EQ(missing["error"].get<std::string>().rfind(
                "service-not-allowed: Whisper model not found: ", 0),
            0u)
      << missing.dump();
  EXPECT_NE(missing["error"].get<std::string>().find("ggml-base.bin"), std::string::npos);
  // A model of the wrong type is refused as an argument and is not treated as a missing model.
  EXPECT_EQ(call(app, "speech_recognizer_start", {{"lang", "ja-JP"}, {"model", 5}})["error"],
            "invalid args `model` for command `speech_recognizer_start`: invalid type: integer "
            "`5`, expected a string");
  // A number written as a string is not converted to a session id.
  EXPECT_EQ(call(app, "speech_recognizer_feed", {{"sessionId", "1"}, {"samples", ""}})["error"],
            "invalid args `sessionId` for command `speech_recognizer_feed`: invalid type: string "
            "\"1\", expected u64");
  // No session was started, yet the complaint is about the samples: arguments are checked before
  // the session is looked up. Text is not accepted as audio, only a sequence of bytes.
  EXPECT_EQ(
      call(app, "speech_recognizer_feed", {{"sessionId", 1}, {"samples", "AAAAAA=="}})["error"],
      "invalid args `samples` for command `speech_recognizer_feed`: invalid type: string "
      "\"AAAAAA==\", expected a sequence");
  // Three bytes cannot be split into floats of four bytes each, so the whole frame is refused.
  EXPECT_EQ(call(app, "speech_recognizer_feed",
                 {{"sessionId", 1}, {"samples", Json::binary({0, 0, 128})}})["error"],
            "invalid args `samples` for command `speech_recognizer_feed`: invalid length 3, "
            "expected a whole number of 32-bit floats");
  EXPECT_TRUE(call(app, "speech_recognizer_stop", {{"sessionId", 999}}).contains("error"));
  // With valid arguments the lookup is reached, and the unknown session is named in the error.
  EXPECT_EQ(call(app, "speech_recognizer_tune", {{"sessionId", 999}, {"tuning", Json::object()}}),
            Json({{"error", "speech session 999 is not running"}}));
  EXPECT_EQ(call(app, "speech_recognizer_tune", {{"sessionId", 999}})["error"],
            "invalid args `tuning` for command `speech_recognizer_tune`: command "
            "speech_recognizer_tune missing required key tuning");
  // Aborting a session that is not running succeeds, whereas stopping one is an error.
  EXPECT_EQ(call(app, "speech_recognizer_abort", {{"sessionId", 999}}), Json({{"ok", nullptr}}));
  // This goes to the handler directly because call() expects the command to be known.
  RecordedCall other("speech_recognizer_pause", Json::object());
  EXPECT_FALSE(command_handler(app, other.call));
}

TEST_F(SpeechCommandsWithSmallModel, StreamsFramesToASessionAndSendsItsEvents) {
  App app;
  const auto session = start_small(app, {{"WHISPER_SILENCE_MS", 700}});
  // Also catches the null that start_small() returns on failure, before it is used as an id.
  ASSERT_TRUE(session.is_number_unsigned());
  feed_frames(app, session, speech_recognizer::testing::speech_like(2.0));
  // No quiet was fed, so the final expected below comes from stop() flushing the open utterance.
  EXPECT_EQ(call(app, "speech_recognizer_stop", {{"sessionId", session}}), Json({{"ok", nullptr}}));
  ASSERT_TRUE(app.log.wait_for_event("end"));
  EXPECT_EQ(app.log.summary(), "final 0 テスト | end");
}

TEST_F(SpeechCommandsWithSmallModel, ATuningChangeReachesTheRunningSession) {
  App app;
  const auto session = start_small(app, {{"WHISPER_RMS_THRESHOLD", 0.001}});
  ASSERT_FALSE(session.is_null());
  // Soft speech (about 0.0035 rms) over the start's threshold, then under the new one.
  const auto soft = speech_recognizer::testing::speech_like(2.0, 0.004f);
  // 1.5 s is 24,000 samples, but whole frames carry only 20,475, about 1.28 s; that is still
  // enough to end the utterance.
  const auto quiet = speech_recognizer::testing::silence(1.5);
  feed_frames(app, session, soft);
  feed_frames(app, session, quiet);
  // The first utterance has to be finished before the threshold changes, or the new value could
  // apply to audio still waiting to be handled.
  ASSERT_TRUE(app.log.wait_for_event("final"));
  EXPECT_EQ(call(app, "speech_recognizer_tune",
                 {{"sessionId", session}, {"tuning", {{"WHISPER_RMS_THRESHOLD", 0.005}}}}),
            Json({{"ok", nullptr}}));
  // The noise never exceeds an amplitude of 0.004, so no block of it can reach a level of 0.005.
  feed_frames(app, session, soft);
  // Stop would flush an open utterance, so the lack of a second final shows that none was begun.
  EXPECT_EQ(call(app, "speech_recognizer_stop", {{"sessionId", session}}), Json({{"ok", nullptr}}));
  ASSERT_TRUE(app.log.wait_for_event("end"));
  EXPECT_EQ(app.log.summary(), "final 0 テスト | end") << "the soft speech after it is not heard";
}

} // namespace
} // namespace tessivo
