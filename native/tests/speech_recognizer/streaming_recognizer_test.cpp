#include "event_log.h"
#include "speech_audio.h"
#include "streaming_recognizer.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tessivo::speech_recognizer {
namespace {

using testing::Event;
using testing::EventLog;

constexpr std::size_t FRAME = 4096; // what the page's processing node delivers

std::vector<float> loud(double seconds) {
  return testing::speech_like(seconds);
}
std::vector<float> quiet(double seconds) {
  return testing::silence(seconds);
}

/** A model that says what the test tells it, and records how much audio each call carried. */
struct ScriptedModel {
  std::mutex mutex;
  std::vector<std::size_t> calls;
  std::function<Result<std::string>(std::size_t call, std::size_t samples)> answer =
      [](std::size_t call, std::size_t) {
        return Result<std::string>("話" + std::to_string(call));
      };

  TranscribeFn fn() {
    return [this](const std::vector<float>& samples, const std::atomic<bool>&) {
      std::size_t n;
      {
        std::lock_guard lock(mutex);
        calls.push_back(samples.size());
        n = calls.size();
      }
      return answer(n, samples.size());
    };
  }
  std::vector<std::size_t> sizes() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

RecognizerEvents log_events(EventLog& log) {
  RecognizerEvents events;
  events.result = [&log](std::size_t index, const std::string& text, bool is_final) {
    log.add({is_final ? "final" : "interim", index, text});
  };
  events.error = [&log](const std::string& error) { log.add({"error", 0, error}); };
  events.end = [&log] { log.add({"end", 0, ""}); };
  return events;
}

/** Feeds in page-sized frames; paced, each frame is looked at before the next comes, as when
 *  the model keeps up with real time. */
void feed(StreamingRecognizer& r, const std::vector<float>& samples, bool paced = true) {
  for (std::size_t at = 0; at < samples.size(); at += FRAME) {
    auto end = std::min(samples.size(), at + FRAME);
    r.feed(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                              samples.begin() + static_cast<std::ptrdiff_t>(end)));
    if (paced) {
      r.wait_until_handled();
    }
  }
}

TEST(StreamingRecognizer, SilenceNeverCallsTheModel) {
  ScriptedModel model;
  EventLog log;
  StreamingRecognizer r(model.fn(), log_events(log), {});
  feed(r, quiet(5));
  r.stop();
  ASSERT_TRUE(log.wait_for("end"));
  EXPECT_TRUE(model.sizes().empty());
  EXPECT_EQ(log.summary(), "end");
}

TEST(StreamingRecognizer, SpeechGivesInterimsThenAFinalAfterSilenceAndCountsResults) {
  ScriptedModel model;
  // Interims grow; the final repeats the utterance's words.
  model.answer = [](std::size_t call, std::size_t samples) -> Result<std::string> {
    return std::string(samples > 36000 ? "今日は晴れ" : "今日は") + (call > 100 ? "!" : "");
  };
  EventLog log;
  StreamingRecognizer r(model.fn(), log_events(log), {});
  feed(r, quiet(0.5));
  feed(r, loud(3));
  feed(r, quiet(1));
  feed(r, loud(1.5));
  feed(r, quiet(1));
  r.stop();
  ASSERT_TRUE(log.wait_for("end"));
  const auto events = log.events();
  std::vector<std::string> finals;
  for (const auto& e : events) {
    if (e.kind == "final") {
      finals.push_back(std::to_string(e.index) + ":" + e.text);
    }
  }
  EXPECT_EQ(finals, (std::vector<std::string>{"0:今日は晴れ", "1:今日は晴れ"})) << log.summary();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().kind, "interim");
  EXPECT_EQ(events.front().index, 0u);
  EXPECT_EQ(events.back().kind, "end");
  // The same interim text is not repeated.
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i].kind == "interim" && events[i - 1].kind == "interim") {
      EXPECT_NE(events[i].text, events[i - 1].text) << log.summary();
    }
  }
  // The utterance starts a little before its first loud block and ends after 0.7 s of silence.
  auto sizes = model.sizes();
  EXPECT_GE(sizes.front(), SAMPLE_RATE);
  EXPECT_LE(sizes.front(), 2 * SAMPLE_RATE);
}

TEST(StreamingRecognizer, StopHandsOutTheSpeechInProgress) {
  ScriptedModel model;
  model.answer = [](std::size_t, std::size_t) { return Result<std::string>("途中まで"); };
  EventLog log;
  RecognizerParams params;
  params.interim_results = false;
  StreamingRecognizer r(model.fn(), log_events(log), params);
  feed(r, loud(2));
  r.stop();
  r.feed(loud(1)); // too late: ignored
  ASSERT_TRUE(log.wait_for("end"));
  EXPECT_EQ(log.summary(), "final 0 途中まで | end");
  EXPECT_EQ(model.sizes(), (std::vector<std::size_t>{2 * SAMPLE_RATE}));
}

TEST(StreamingRecognizer, AbortDropsEverythingEvenDuringACall) {
  std::promise<void> entered;
  std::atomic<bool> saw_cancel{false};
  EventLog log;
  RecognizerParams params;
  params.interim_results = false;
  StreamingRecognizer r(
      [&](const std::vector<float>&, const std::atomic<bool>& cancel) -> Result<std::string> {
        entered.set_value();
        while (!cancel.load()) {
          std::this_thread::yield();
        }
        saw_cancel = true;
        return make_error("Whisper transcription failed: aborted");
      },
      log_events(log), params);
  feed(r, loud(2), false);
  feed(r, quiet(1), false); // the final starts
  entered.get_future().wait();
  r.abort();
  ASSERT_TRUE(log.wait_for("end"));
  EXPECT_TRUE(saw_cancel);
  EXPECT_EQ(log.summary(), "end");
}

TEST(StreamingRecognizer, DropsInventedPhrasesAndKeepsTheLastInterimWhenTheFinalSaysNothing) {
  ScriptedModel model;
  model.answer = [](std::size_t call, std::size_t) -> Result<std::string> {
    if (call == 1) {
      return std::string("ご視聴ありがとうございました");
    }
    if (call == 2) {
      return std::string("会議を始めます");
    }
    return std::string(); // the final hears nothing
  };
  EventLog log;
  StreamingRecognizer r(model.fn(), log_events(log), {});
  feed(r, loud(2.2));
  feed(r, quiet(1));
  r.stop();
  ASSERT_TRUE(log.wait_for("end"));
  EXPECT_EQ(log.summary(), "interim 0 会議を始めます | final 0 会議を始めます | end");
}

TEST(StreamingRecognizer, CutsAnUtteranceAt30Seconds) {
  ScriptedModel model;
  EventLog log;
  RecognizerParams params;
  params.interim_results = false;
  StreamingRecognizer r(model.fn(), log_events(log), params);
  feed(r, loud(45));
  r.stop();
  ASSERT_TRUE(log.wait_for("end"));
  auto sizes = model.sizes();
  ASSERT_EQ(sizes.size(), 2u) << log.summary();
  EXPECT_EQ(sizes[0], 30 * SAMPLE_RATE);
  EXPECT_EQ(log.summary(), "final 0 話1 | final 1 話2 | end");
}

TEST(StreamingRecognizer, AFailedFinalIsANetworkErrorThatEndsTheSession) {
  ScriptedModel model;
  model.answer = [](std::size_t, std::size_t) -> Result<std::string> {
    return make_error("Whisper transcription failed: Failed to run the encoder.");
  };
  EventLog log;
  RecognizerParams params;
  params.interim_results = false;
  StreamingRecognizer r(model.fn(), log_events(log), params);
  feed(r, loud(2));
  feed(r, quiet(1));
  ASSERT_TRUE(log.wait_for("end"));
  EXPECT_EQ(log.summary(), "error network | end");
  EXPECT_TRUE(r.ended());
}

} // namespace
} // namespace tessivo::speech_recognizer
