/*
 * Runs the recognizer service on tiny model files in temporary folders and checks which sessions
 * start and what events they send. A test writes a model, starts a session with a language, an
 * interim flag, a model name and tuning, feeds it audio in frames, then stops or aborts it or
 * shuts the service down. Events come from worker threads through the emit callback, which turns
 * them into EventLog entries, so a test waits for an event before it reads the summary. The
 * callback holds its log by reference, so the log must live as long as a worker may still write to
 * it.
 */
#include "event_log.h"
#include "model_files.h"
#include "recognizer_service.h"
#include "speech_audio.h"
#include "test_support.h"
#include "tiny_model.h"

#include <gtest/gtest.h>

namespace tessivo::speech_recognizer {
namespace {

using testing::EventLog;
using testing::silence;
using testing::speech_like;
using whisper::testing::ScopedEnv;
using whisper::testing::TempDir;
using whisper::testing::TinyModelKind;
using whisper::testing::TinyModelOptions;
using whisper::testing::write_tiny_model;

constexpr std::size_t FRAME = 4096;

/** The service's events for one session, as the page would see them. */
EmitFn log_to(EventLog& log) {
  return [&log](const std::string& event, const nlohmann::json& p) {
    // Result events carry interim and final text under one name; the isFinal flag alone separates
    // them in the log. An event with another name is ignored.
    if (event == RESULT_EVENT) {
      log.add({p["isFinal"].get<bool>() ? "final" : "interim", p["resultIndex"].get<std::size_t>(),
               p["transcript"].get<std::string>()});
    } else if (event == ERROR_EVENT) {
      log.add({"error", 0, p["error"].get<std::string>()});
    } else if (event == END_EVENT) {
      log.add({"end", 0, ""});
    }
  };
}

ModelLocator folder_locator(const std::filesystem::path& folder) {
  // The folder is captured by value, so the locator does not depend on the caller's path object
  // once this returns.
  return [folder](const std::string& model) -> std::optional<std::filesystem::path> {
    auto path = folder / whisper::model_file_name(model);
    if (std::filesystem::exists(path)) {
      return path;
    }
    // No path means the model is not installed, which start() reports as "Whisper model not
    // found".
    return std::nullopt;
  };
}

void feed_frames(RecognizerService& service, uint64_t session, const std::vector<float>& samples) {
  // The last frame may be short: 2 s is 32,000 samples, fed as seven frames of 4,096 and one of
  // 3,328.
  for (std::size_t at = 0; at < samples.size(); at += FRAME) {
    auto end = std::min(samples.size(), at + FRAME);
    ASSERT_TRUE(service.feed(session, {samples.begin() + static_cast<std::ptrdiff_t>(at),
                                       samples.begin() + static_cast<std::ptrdiff_t>(end)}));
  }
}

TEST(RecognizerService, WithoutTheNamedModelStartIsNotAllowedAndSaysWhy) {
  TempDir empty;
  RecognizerService service(folder_locator(empty.path()));
  EventLog log;
  // An empty model name selects the small model, as the file name in the error shows.
  auto session = service.start({"ja-JP", true, "", {}}, log_to(log));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().rfind("service-not-allowed: Whisper model not found: ", 0), 0u)
      << session.error();
  EXPECT_NE(session.error().find("ggml-small.bin"), std::string::npos) << session.error();

  // A file that is not a model is no better, and says so.
  whisper::testing::write_file(empty.path() / "ggml-small.bin", "not a model");
  // The locator now finds a file, so the refusal comes from loading it and has a different
  // message.
  session = service.start({"ja-JP", true, "small", {}}, log_to(log));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().rfind("service-not-allowed: Failed to load Whisper model (", 0), 0u)
      << session.error();
  // A refused start is told only through the returned error: it leaves no session behind and sends
  // no event.
  EXPECT_EQ(service.running_sessions(), 0u);
  EXPECT_TRUE(log.events().empty());
}

TEST(RecognizerService, UsesTheModelTheSettingsNameAndNoOther) {
  TempDir dir;
  ScopedEnv models("TESSIVO_WHISPER_MODELS_DIR", dir.path().string());
  // The data folder is redirected as well, so that a model installed on the machine running the
  // test cannot satisfy the lookup.
  ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
  TinyModelOptions said;
  said.text = "ベース";
  write_tiny_model(dir.path() / "ggml-base.bin", said);
  EventLog log; // outlives the service, whose workers write to it until they are joined
  RecognizerService service; // the application's own lookup
  // Only the base model is installed: the small one (the default) and medium are not used
  // in its place.
  for (const char* other : {"", "small", "medium"}) {
    // An empty callback will do here, since a refused start has no events to send.
    auto refused = service.start({"ja-JP", true, other, {}}, {});
    ASSERT_FALSE(refused) << other;
    EXPECT_NE(refused.error().find("Whisper model not found"), std::string::npos);
  }
  auto session = service.start({"ja-JP", false, "base", {}}, log_to(log));
  ASSERT_TRUE(session) << session.error();
  feed_frames(service, session.value(), speech_like(2.0));
  ASSERT_TRUE(service.stop(session.value()));
  ASSERT_TRUE(log.wait_for_event("end"));
  // The text is particular to the base file, so it also proves which model was loaded.
  EXPECT_EQ(log.summary(), "final 0 ベース | end");
}

TEST(RecognizerService, UnknownLanguagesAreNotSupported) {
  TempDir dir;
  // The default model is present, so only the language can be the reason for the refusal.
  write_tiny_model(dir.path() / "ggml-small.bin");
  RecognizerService service(folder_locator(dir.path()));
  auto session = service.start({"tlh-KL", true, "", {}}, {});
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), "language-not-supported");
  // The region is dropped, an underscore separates like a hyphen, case is folded, and an empty tag
  // falls back to Japanese.
  EXPECT_EQ(whisper_language("ja-JP"), "ja");
  EXPECT_EQ(whisper_language(""), "ja");
  EXPECT_EQ(whisper_language("EN_us"), "en");
}

TEST(RecognizerService, SpeechGivesInterimThenFinalEventsFromTheModel) {
  TempDir dir;
  write_tiny_model(dir.path() / "ggml-small.bin");
  EventLog log;
  RecognizerService service(folder_locator(dir.path()));
  auto session = service.start({"ja-JP", true, "", {}}, log_to(log));
  ASSERT_TRUE(session) << session.error();
  feed_frames(service, session.value(), silence(0.5));
  feed_frames(service, session.value(), speech_like(2.5));
  // Wait here before feeding the quiet: once the utterance ends, its final takes precedence and
  // the interim might never be sent.
  ASSERT_TRUE(log.wait_for_event("interim"));
  // One second of quiet ends the utterance, so the final comes while the session is still running,
  // before stop().
  feed_frames(service, session.value(), silence(1.0));
  ASSERT_TRUE(log.wait_for_event("final"));
  EXPECT_EQ(log.summary(), "interim 0 テスト | final 0 テスト");

  ASSERT_TRUE(service.stop(session.value()));
  ASSERT_TRUE(log.wait_for_event("end"));
  EXPECT_EQ(log.summary(), "interim 0 テスト | final 0 テスト | end");
  // An ended session takes no more audio.
  EXPECT_FALSE(service.feed(session.value(), {0.0f}));
  EXPECT_FALSE(service.stop(session.value()));
}

TEST(RecognizerService, StopFlushesTheSpeechInProgressAndAbortDropsIt) {
  TempDir dir;
  TinyModelOptions options;
  options.text = "会議";
  write_tiny_model(dir.path() / "ggml-small.bin", options);
  // Both logs are declared before the service and are therefore destroyed after it.
  EventLog stopped;
  EventLog aborted;
  RecognizerService service(folder_locator(dir.path()));

  auto first = service.start({"ja-JP", false, "", {}}, log_to(stopped));
  ASSERT_TRUE(first) << first.error();
  auto second = service.start({"ja-JP", false, "", {}}, log_to(aborted));
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(first.value(), second.value());
  EXPECT_EQ(service.running_sessions(), 2u);

  // Neither session gets trailing quiet, so both still have an open utterance when they are told
  // to finish.
  feed_frames(service, first.value(), speech_like(2.0));
  feed_frames(service, second.value(), speech_like(2.0));
  ASSERT_TRUE(service.stop(first.value()));
  service.abort(second.value());
  // Both ends must have arrived before the summaries and the session count are read, because the
  // workers finish on their own threads.
  ASSERT_TRUE(stopped.wait_for_event("end"));
  ASSERT_TRUE(aborted.wait_for_event("end"));
  EXPECT_EQ(stopped.summary(), "final 0 会議 | end");
  EXPECT_EQ(aborted.summary(), "end");
  EXPECT_EQ(service.running_sessions(), 0u);
}

TEST(RecognizerService, AMuteModelHearsNothingAndShutdownEndsSessionsQuietly) {
  TempDir dir;
  TinyModelOptions options;
  options.kind = TinyModelKind::Mute;
  write_tiny_model(dir.path() / "ggml-small.bin", options);
  EventLog log;
  {
    RecognizerService service(folder_locator(dir.path()));
    auto session = service.start({"ja-JP", true, "", {}}, log_to(log));
    ASSERT_TRUE(session) << session.error();
    feed_frames(service, session.value(), speech_like(2.0));
    feed_frames(service, session.value(), silence(1.0));
    ASSERT_TRUE(service.stop(session.value()));
    ASSERT_TRUE(log.wait_for_event("end"));
    // The model ran on real speech but gave no text, so not even an empty final is sent.
    EXPECT_EQ(log.summary(), "end");

    EventLog other;
    ASSERT_TRUE(service.start({"ja-JP", true, "", {}}, log_to(other)));
    // This log is destroyed before the service, so shutdown() has to run before the block closes.
    // Unlike stop() and abort(), it sends no end event.
    service.shutdown();
    EXPECT_EQ(other.summary(), "");
    // Shutdown is permanent: the same arguments that started a session above are now refused.
    EXPECT_FALSE(service.start({"ja-JP", true, "", {}}, log_to(other)));
  }
}

} // namespace
} // namespace tessivo::speech_recognizer
