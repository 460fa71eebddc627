// Interim cadence with the tiny generated model on this machine:
// 1. the page's whisper-local engine: each interim is one transcription call that loads the model,
//    so its cadence is the larger of the interim interval (900 ms) and the call time at that
//    window length;
// 2. the streaming recognizer behind SpeechRecognition, fed in real time: the time between its
//    interim results.
#include "loaded_model.h"
#include "speech_audio.h"
#include "streaming_recognizer.h"
#include "test_support.h"
#include "tiny_model.h"
#include "transcription.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace tessivo;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Sorts its own copy, so the caller's order survives. The vector must not be empty, and an even
// count gives the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void page_engine(const std::filesystem::path& model) {
  std::printf("whisper-local (load + run per call, interval 900 ms):\n");
  for (double seconds : {1.0, 1.5, 2.0, 3.0, 5.0, 10.0, 30.0}) {
    auto samples = whisper::testing::noise(seconds);
    std::vector<double> times;
    // With five calls the median is the third fastest, so one slow call, such as a first one, does
    // not set the figure.
    for (int i = 0; i < 5; ++i) {
      auto start = Clock::now();
      (void)whisper::transcribe_file(model, samples);
      times.push_back(ms_since(start));
    }
    double call = median(times);
    // A 400 ms call still gives an interim every 900 ms; a 1200 ms call stretches that to 1200 ms.
    std::printf("  %4.1f s window: call %6.1f ms -> interim every %6.1f ms\n", seconds, call,
                std::max(900.0, call));
  }
}

void streaming(const std::filesystem::path& model_path) {
  auto model = whisper::LoadedModel::load(model_path);
  if (!model) {
    std::printf("streaming: %s\n", model.error().c_str());
    return;
  }
  std::shared_ptr<whisper::ModelRunner> runner(
      std::move(whisper::ModelRunner::create(model.value()).value()));
  // Guards the results below, which the callbacks fill through references. They are declared
  // before the recognizer and so are destroyed after it.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<double> interim_at;
  std::vector<double> call_ms;
  bool ended = false;
  auto start = Clock::now();
  int calls = 0;
  // The speak model always says the same; numbering the calls makes every interim a new text.
  speech_recognizer::TranscribeFn transcribe =
      [&](const std::vector<float>& samples,
          const std::atomic<bool>& cancel) -> Result<std::string> {
    auto t = Clock::now();
    auto segments = runner->transcribe(samples, "ja", &cancel);
    // Taken only once the model has run, so a long call does not hold up the other users of the
    // mutex.
    std::lock_guard lock(mutex);
    call_ms.push_back(ms_since(t));
    return std::string(segments ? "テスト" : "") + std::to_string(++calls);
  };
  speech_recognizer::RecognizerEvents events;
  events.result = [&](std::size_t, const std::string&, bool is_final) {
    std::lock_guard lock(mutex);
    if (!is_final) {
      interim_at.push_back(ms_since(start));
    }
  };
  events.end = [&] {
    std::lock_guard lock(mutex);
    ended = true;
    // Notified with the lock held: the waiting function cannot return and destroy the condition
    // variable until this callback has let go of the mutex.
    done.notify_all();
  };
  speech_recognizer::StreamingRecognizer recognizer(transcribe, events, {});
  auto audio = speech_recognizer::testing::speech_like(10.0);
  // Set again here, before the first feed, so that interim times leave out building the recognizer
  // and the audio.
  start = Clock::now();
  for (std::size_t at = 0; at < audio.size(); at += 4096) {
    auto end = std::min(audio.size(), at + 4096);
    recognizer.feed({audio.begin() + static_cast<std::ptrdiff_t>(at),
                     audio.begin() + static_cast<std::ptrdiff_t>(end)});
    // Deadlines count from the start, not from the last wake-up, so delays do not add up: after
    // 4096 samples it is 256 ms, after 8192 it is 512 ms. Each frame is fed before the wait for
    // its own span.
    std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(
                                              static_cast<double>(end) * 1e6 / 16000)));
  }
  recognizer.stop();
  std::unique_lock lock(mutex);
  // The flag is checked before sleeping, so an end that came first is not missed. The lock then
  // stays held while the results are read.
  done.wait(lock, [&] { return ended; });
  std::vector<double> gaps;
  // Interims at 900, 1850 and 2800 ms give two gaps of 950 ms; fewer than two interims give none,
  // and the median gap prints as -1.
  for (std::size_t i = 1; i < interim_at.size(); ++i) {
    gaps.push_back(interim_at[i] - interim_at[i - 1]);
  }
  std::printf("streaming recognizer (model kept loaded, 10 s fed in real time, 256 ms frames):\n");
  std::printf("  %zu interims, first after %.0f ms, median gap %.0f ms, median call %.1f ms\n",
              interim_at.size(), interim_at.empty() ? -1.0 : interim_at.front(),
              gaps.empty() ? -1.0 : median(gaps), call_ms.empty() ? -1.0 : median(call_ms));
}

} // namespace

int main() {
  std::printf("threads: %u\n", whisper::transcription_threads());
  whisper::testing::TempDir dir;
  whisper::testing::write_tiny_model(dir.path() / "ggml-small.bin");
  // Both measurements load this one file, so their figures differ by the way of calling and not by
  // the model.
  page_engine(dir.path() / "ggml-small.bin");
  streaming(dir.path() / "ggml-small.bin");
  return 0;
}
