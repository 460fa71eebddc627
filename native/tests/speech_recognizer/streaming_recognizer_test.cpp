#include "event_log.h"
#include "recognizer_tuning.h"
#include "speech_audio.h"
#include "streaming_recognizer.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tessivo::speech_recognizer {
namespace {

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
  ASSERT_TRUE(log.wait_for_event("end"));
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
  ASSERT_TRUE(log.wait_for_event("end"));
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
  ASSERT_TRUE(log.wait_for_event("end"));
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
  ASSERT_TRUE(log.wait_for_event("end"));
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
  ASSERT_TRUE(log.wait_for_event("end"));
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
  ASSERT_TRUE(log.wait_for_event("end"));
  auto sizes = model.sizes();
  ASSERT_EQ(sizes.size(), 2u) << log.summary();
  EXPECT_EQ(sizes[0], 30 * SAMPLE_RATE);
  EXPECT_EQ(log.summary(), "final 0 話1 | final 1 話2 | end");
}

TEST(StreamingRecognizer, AFailedFinalSendsItsOwnTextAndEndsTheSession) {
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
  ASSERT_TRUE(log.wait_for_event("end"));
  EXPECT_EQ(log.summary(), "error Whisper transcription failed: Failed to run the encoder. | end");
  EXPECT_TRUE(r.ended());
}

TEST(StreamingRecognizer, AFinalNeverWaitsForTheInterimThatRunsWhenItsUtteranceEnds) {
  // The first call (an interim) runs until it is cancelled.
  std::atomic<bool> interim_cancelled{false};
  std::atomic<int> calls{0};
  std::promise<void> entered;
  EventLog log;
  StreamingRecognizer r(
      [&](const std::vector<float>&, const std::atomic<bool>& cancel) -> Result<std::string> {
        if (++calls == 1) {
          entered.set_value();
          while (!cancel.load()) {
            std::this_thread::yield();
          }
          interim_cancelled = true;
          return make_error("Whisper transcription failed: aborted");
        }
        return std::string("最後まで");
      },
      log_events(log), {});
  feed(r, loud(1.5), false);
  entered.get_future().wait();
  feed(r, quiet(1), false);
  ASSERT_TRUE(log.wait_for_event("final"));
  EXPECT_TRUE(interim_cancelled);
  r.stop();
  ASSERT_TRUE(log.wait_for_event("end"));
  EXPECT_EQ(log.summary(), "final 0 最後まで | end");
}

/** The worker's clock, moved on by the scripted model as if its calls took time. */
struct FakeClock {
  std::atomic<double> now{1000.0};
  SecondsClock fn() {
    return [this] { return now.load(); };
  }
  void advance(double seconds) { now.store(now.load() + seconds); }
};

TEST(StreamingRecognizer, InterimsGiveWayWhileCallsTakeLongerThanTheirInterval) {
  struct Case {
    double call_s;
    std::size_t calls;
  };
  // 100 ms between interims; paced, every frame (256 ms) makes one due, unless the call before
  // took longer than the interval: then the model rests one interval of audio first.
  for (const Case c : {Case{0, 9}, Case{0.15, 5}}) {
    ScriptedModel model;
    FakeClock clock;
    model.answer = [&](std::size_t call, std::size_t) -> Result<std::string> {
      clock.advance(c.call_s);
      return "話" + std::to_string(call);
    };
    EventLog log;
    RecognizerParams params;
    params.interim_interval_samples = SAMPLE_RATE / 10;
    params.min_interim_samples = SAMPLE_RATE / 10;
    StreamingRecognizer r(model.fn(), log_events(log),
                          tuned_params(params, nlohmann::json::object()), clock.fn());
    feed(r, loud(3));
    EXPECT_EQ(model.sizes().size(), c.calls) << c.call_s << " s: " << log.summary();
    r.stop();
    ASSERT_TRUE(log.wait_for_event("end"));
  }
}

TEST(StreamingRecognizer, NoInterimStartsThatWouldOutlastTheQuietThatEndsItsUtterance) {
  // 0.1 s of model time per second of audio, 0.2 s of quiet ends an utterance: an interim over
  // more than 2 s of audio would still run when the final is due.
  ScriptedModel model;
  FakeClock clock;
  model.answer = [&](std::size_t call, std::size_t samples) -> Result<std::string> {
    clock.advance(static_cast<double>(samples) * 0.1 / SAMPLE_RATE);
    return "話" + std::to_string(call);
  };
  EventLog log;
  RecognizerParams params;
  params.interim_interval_samples = SAMPLE_RATE / 5;
  params.min_interim_samples = SAMPLE_RATE / 5;
  params.silence_samples = SAMPLE_RATE / 5;
  StreamingRecognizer r(model.fn(), log_events(log), params, clock.fn());
  feed(r, loud(4));
  const auto interims = model.sizes();
  ASSERT_GE(interims.size(), 3u) << log.summary();
  EXPECT_LE(interims.back(), 2 * SAMPLE_RATE);
  EXPECT_GT(interims.back(), 2 * SAMPLE_RATE - SAMPLE_RATE / 5) << "interims up to the bound";
  feed(r, quiet(1));
  ASSERT_TRUE(log.wait_for_event("final"));
  EXPECT_EQ(model.sizes().back(), 4 * SAMPLE_RATE + SAMPLE_RATE / 5)
      << "the final: the speech and the quiet that ended it";
  r.stop();
  ASSERT_TRUE(log.wait_for_event("end"));
}

TEST(StreamingRecognizer, NoInterimStartsWhileTheSpeakerPauses) {
  // An interim falls due at every frame, but whisper cannot stop an encode part way: one started
  // in a pause that turns out to end the utterance would hold its final up.
  ScriptedModel model;
  EventLog log;
  RecognizerParams params;
  params.interim_interval_samples = SAMPLE_RATE / 10;
  params.min_interim_samples = SAMPLE_RATE / 10;
  StreamingRecognizer r(model.fn(), log_events(log),
                        tuned_params(params, nlohmann::json::object()));
  feed(r, loud(8.0 * FRAME / SAMPLE_RATE)); // whole frames, so the pause's frames are all quiet
  const auto before_pause = model.sizes().size();
  feed(r, quiet(2.0 * FRAME / SAMPLE_RATE)); // shorter than the silence that ends an utterance
  EXPECT_EQ(model.sizes().size(), before_pause) << log.summary();
  feed(r, loud(1));
  EXPECT_GT(model.sizes().size(), before_pause) << "interims again once speech goes on";
  feed(r, quiet(1.5));
  ASSERT_TRUE(log.wait_for_event("final"));
  r.stop();
  ASSERT_TRUE(log.wait_for_event("end"));
  const auto summary = log.summary();
  EXPECT_EQ(summary.find("final 1"), std::string::npos) << "the pause did not end it: " << summary;
}

/** A model whose calls wait until the test lets them go, one by one. */
struct GatedModel {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::size_t> calls;
  std::size_t allowed = 0;

  TranscribeFn fn() {
    return [this](const std::vector<float>& samples, const std::atomic<bool>&) {
      std::unique_lock lock(mutex);
      calls.push_back(samples.size());
      changed.notify_all();
      const std::size_t n = calls.size();
      changed.wait(lock, [&] { return allowed >= n; });
      return Result<std::string>("話" + std::to_string(n));
    };
  }
  void wait_for_call(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return calls.size() >= n; });
  }
  void allow(std::size_t n) {
    std::lock_guard lock(mutex);
    allowed = n;
    changed.notify_all();
  }
};

TEST(StreamingRecognizer, FinalsThatWaitBehindARunningCallAreTranscribedTogether) {
  // The model is slower than the speech: while the first final's call runs, two more utterances
  // end. They go into one call, so the delay stays one call whatever the load.
  GatedModel model;
  EventLog log;
  RecognizerParams params = tuned_params({}, nlohmann::json::object());
  params.interim_results = false;
  StreamingRecognizer r(model.fn(), log_events(log), params);
  const auto utterance = [] {
    auto audio = loud(3);
    const auto after = quiet(1.5);
    audio.insert(audio.end(), after.begin(), after.end());
    return audio;
  }();
  feed(r, quiet(0.5), false);
  feed(r, utterance, false);
  model.wait_for_call(1);
  feed(r, utterance, false);
  feed(r, utterance, false);
  EXPECT_GT(r.waiting_samples(), 2 * 3 * SAMPLE_RATE);
  model.allow(2);
  ASSERT_TRUE(log.wait_for_event("final", 2));
  EXPECT_EQ(log.summary(), "final 0 話1 | final 1 話2");
  {
    std::lock_guard lock(model.mutex);
    ASSERT_EQ(model.calls.size(), 2u);
    EXPECT_GE(model.calls[1], 2 * (3 * SAMPLE_RATE + SAMPLE_RATE * 7 / 10))
        << "both waiting utterances in one call";
  }
  // Joined only up to the 30 s a call takes; speech at the stop is the last utterance.
  feed(r, loud(3), false);
  model.allow(3);
  r.stop();
  ASSERT_TRUE(log.wait_for_event("end"));
  EXPECT_EQ(log.summary(), "final 0 話1 | final 1 話2 | final 2 話3 | end");
}

TEST(StreamingRecognizer, DestroyingItFromOneOfItsOwnEventsIsSafe) {
  GatedModel model;
  std::promise<void> released;
  auto token = std::shared_ptr<void>(nullptr, [&released](void*) { released.set_value(); });
  std::atomic<int> after_destroy{0};
  std::atomic<bool> destroyed{false};
  std::unique_ptr<StreamingRecognizer> r;
  RecognizerEvents events;
  events.result = [&](std::size_t, const std::string&, bool) {
    if (destroyed) {
      ++after_destroy;
      return;
    }
    destroyed = true;
    r.reset(); // from the worker, in the middle of its loop
  };
  events.end = [&] { ++after_destroy; };
  RecognizerParams params;
  params.interim_results = false;
  // The model holds the token: it is let go when the worker is done with its state.
  r = std::make_unique<StreamingRecognizer>(
      [fn = model.fn(), token](const std::vector<float>& s, const std::atomic<bool>& c) {
        return fn(s, c);
      },
      events, params);
  token.reset();
  feed(*r, loud(2), false);
  feed(*r, quiet(1), false);
  model.wait_for_call(1);
  model.allow(1); // the final is told, and the recognizer destroyed from inside that event
  released.get_future().wait();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(after_destroy, 0) << "nothing is told once the recognizer is gone";
}

TEST(StreamingRecognizer, SpeechUnderWayAtTheStartIsSpeech) {
  // Syllables whose dips are not quiet (a voice in a room): before anything quieter has been
  // heard, the quietest piece so far is no background.
  const auto voice = testing::speech_like(3.0, 0.1f, 0.05f);
  for (const bool quiet_first : {false, true}) {
    ScriptedModel model;
    EventLog log;
    auto params = tuned_params({}, nlohmann::json::object());
    params.interim_results = false;
    StreamingRecognizer r(model.fn(), log_events(log), params);
    if (quiet_first) {
      feed(r, quiet(1.5));
    }
    for (int i = 0; i < 3; ++i) {
      feed(r, voice);
      feed(r, quiet(1.5));
    }
    r.stop();
    ASSERT_TRUE(log.wait_for_event("end"));
    EXPECT_EQ(log.summary(), "final 0 話1 | final 1 話2 | final 2 話3 | end")
        << (quiet_first ? "quiet first" : "loud from the first frame");
  }
}

TEST(StreamingRecognizer, RetunedThresholdsActFromTheNextBlock) {
  const auto soft = testing::speech_like(2.0, 0.004f); // about 0.0035 rms while loud
  ScriptedModel model;
  EventLog log;
  auto params = tuned_params({}, {{"WHISPER_RMS_THRESHOLD", 0.001}});
  params.interim_results = false;
  StreamingRecognizer r(model.fn(), log_events(log), params);
  feed(r, soft);
  feed(r, quiet(1.5));
  ASSERT_TRUE(log.wait_for_event("final"));
  EXPECT_EQ(log.summary(), "final 0 話1");
  r.retune(tuned_params(params, {{"WHISPER_RMS_THRESHOLD", 0.005}}));
  feed(r, soft);
  feed(r, quiet(1.5));
  EXPECT_EQ(model.sizes().size(), 1u) << "the same speech is no longer loud enough";
  // The silence too: 2 s of it now ends an utterance, so 1.2 s does not.
  r.retune(tuned_params(params, {{"WHISPER_SILENCE_MS", 2000}}));
  feed(r, soft);
  feed(r, quiet(1.2));
  EXPECT_EQ(model.sizes().size(), 1u);
  feed(r, quiet(1.0));
  ASSERT_TRUE(log.wait_for_event("final", 2));
  EXPECT_EQ(log.summary(), "final 0 話1 | final 1 話2");
  r.stop();
  ASSERT_TRUE(log.wait_for_event("end"));
}

TEST(RecognizerTuning, ThePagesValuesBecomeTheSessionsParametersWithinTheirRanges) {
  const RecognizerParams base;
  EXPECT_EQ(tuned_params(base, nullptr).block_samples, base.block_samples);
  EXPECT_EQ(tuned_params(base, nlohmann::json::array()).silence_samples, base.silence_samples);

  struct Case {
    nlohmann::json tuning;
    std::size_t silence, confirm, interim;
    float level;
  };
  const Case cases[] = {
      // The page's defaults.
      {{{"WHISPER_SILENCE_MS", 700},
        {"WHISPER_RMS_THRESHOLD", 0.00012},
        {"WHISPER_CONFIRM_FRAMES", 3},
        {"WHISPER_INTERIM_INTERVAL", 900}},
       11200,
       3,
       14400,
       0.00012f},
      {{{"WHISPER_SILENCE_MS", 1500}, {"WHISPER_CONFIRM_FRAMES", 5}},
       24000,
       5,
       base.interim_interval_samples,
       base.detector.min_level},
      // Out of range: the nearest end; not a number: left alone.
      {{{"WHISPER_SILENCE_MS", 10},
        {"WHISPER_RMS_THRESHOLD", 5},
        {"WHISPER_CONFIRM_FRAMES", 100},
        {"WHISPER_INTERIM_INTERVAL", "fast"}},
       3200,
       20,
       base.interim_interval_samples,
       0.01f},
  };
  for (const auto& c : cases) {
    const auto p = tuned_params(base, c.tuning);
    EXPECT_EQ(p.block_samples, PAGE_FRAME_SAMPLES) << c.tuning.dump();
    EXPECT_EQ(p.silence_samples, c.silence) << c.tuning.dump();
    EXPECT_EQ(p.confirm_blocks, c.confirm) << c.tuning.dump();
    EXPECT_EQ(p.interim_interval_samples, c.interim) << c.tuning.dump();
    EXPECT_FLOAT_EQ(p.detector.min_level, c.level) << c.tuning.dump();
  }
}

TEST(RecognizerTuning, TheThresholdAndTheSilenceDecideWhatIsHeardAndWhenItEnds) {
  const auto soft = testing::speech_like(2.0, 0.004f); // about 0.0035 rms while loud
  {
    ScriptedModel model;
    EventLog log;
    auto params = tuned_params({}, {{"WHISPER_RMS_THRESHOLD", 0.005}});
    params.interim_results = false;
    StreamingRecognizer r(model.fn(), log_events(log), params);
    feed(r, soft);
    r.stop();
    ASSERT_TRUE(log.wait_for_event("end"));
    EXPECT_TRUE(model.sizes().empty()) << log.summary();
  }
  ScriptedModel model;
  EventLog log;
  auto params = tuned_params({}, {{"WHISPER_RMS_THRESHOLD", 0.001}, {"WHISPER_SILENCE_MS", 2000}});
  params.interim_results = false;
  StreamingRecognizer r(model.fn(), log_events(log), params);
  feed(r, soft);
  feed(r, quiet(1.2));
  EXPECT_EQ(log.summary(), "") << "1.2 s of quiet is not yet the end of the utterance";
  feed(r, quiet(1.0));
  ASSERT_TRUE(log.wait_for_event("final"));
  EXPECT_EQ(log.summary(), "final 0 話1");
  r.stop();
  ASSERT_TRUE(log.wait_for_event("end"));
}

} // namespace
} // namespace tessivo::speech_recognizer
