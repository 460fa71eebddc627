// Whether the recognizer keeps up with speech on a model of a real size (not part of the test
// command; scripts/speech-keep-up-bench.sh runs it on 2, 4 and 8 cores):
//   speech_keep_up_bench base|small
// A generated speaking model with the real model's dimensions (its compute is the real one's) is
// fed in real time, frame by frame as the page sends them, with 3 s of speech-loud noise and
// 1.5 s of quiet, for SPEECH_BENCH_SECONDS (300). Printed, as one table row: the delay from the
// end of each utterance's speech to its final (median, 95th percentile, largest), interims per
// second of speech, the audio still waiting at the end, and the time per final call against
// whisper.cpp's own whisper_full on the same samples with the same threads.
// SPEECH_BENCH_MODELS names the folder for the model files (/tmp/tessivo-speech-bench);
// SPEECH_BENCH_FLASH=0 loads the model without flash attention.
#include "call_shape.h"
#include "loaded_model.h"
#include "recognizer_service.h"
#include "recognizer_tuning.h"
#include "speech_audio.h"
#include "streaming_recognizer.h"
#include "tiny_model.h"
#include "transcription.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <whisper.h>

namespace {

using namespace tessivo;
using Clock = std::chrono::steady_clock;
constexpr std::size_t FRAME = 4096;
constexpr double SPEECH_S = 3.0;
constexpr double QUIET_S = 1.5;

double env_number(const char* name, double fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atof(value) : fallback;
}

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) {
    return -1;
  }
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

std::filesystem::path model_file(const std::string& name) {
  const char* dir = std::getenv("SPEECH_BENCH_MODELS");
  std::filesystem::path folder = dir != nullptr ? dir : "/tmp/tessivo-speech-bench";
  std::filesystem::create_directories(folder);
  auto path = folder / ("ggml-" + name + "-size.bin");
  if (!std::filesystem::exists(path)) {
    std::fprintf(stderr, "writing %s\n", path.c_str());
    // Under another name until whole, so a run cut short leaves no half model behind.
    auto part = path;
    part += ".part";
    whisper::testing::write_tiny_model(part, whisper::testing::real_size_model(name));
    std::filesystem::rename(part, path);
  }
  return path;
}

/** Speech-loud noise (syllables of noise with short gaps) and quiet (faint noise). */
std::vector<float> meeting(double seconds, std::vector<double>& speech_ends) {
  auto speech = speech_recognizer::testing::speech_like(SPEECH_S);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> faint(-0.0001f, 0.0001f);
  std::vector<float> audio;
  while (static_cast<double>(audio.size()) / 16000 + SPEECH_S + QUIET_S <= seconds) {
    audio.insert(audio.end(), speech.begin(), speech.end());
    speech_ends.push_back(static_cast<double>(audio.size()) / 16000);
    for (std::size_t i = 0; i < static_cast<std::size_t>(QUIET_S * 16000); ++i) {
      audio.push_back(faint(rng));
    }
  }
  return audio;
}

struct Call {
  std::vector<float> samples;
  double seconds;
  bool cancelled;
};

/** whisper.cpp's own call, as its command-line program makes it: a context loaded with the
 *  library's defaults, whisper_full greedy with best-of 1 in Japanese, printing nothing. The
 *  median seconds over the calls' samples; audio_ctx as the recognizer chose it, or 0. */
double library_call(whisper_context* ctx, const std::vector<Call>& calls, unsigned threads,
                    bool same_shape) {
  std::vector<double> times;
  for (const auto& call : calls) {
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    p.greedy.best_of = 1;
    p.language = "ja";
    p.n_threads = static_cast<int>(threads);
    p.print_progress = p.print_realtime = p.print_special = p.print_timestamps = false;
    if (same_shape) {
      const auto shape = speech_recognizer::call_shape(call.samples.size(),
                                                       whisper_model_n_audio_ctx(ctx), threads);
      p.audio_ctx = shape.audio_ctx;
    }
    const auto start = Clock::now();
    whisper_full(ctx, p, call.samples.data(), static_cast<int>(call.samples.size()));
    times.push_back(seconds_between(start, Clock::now()));
  }
  return quantile(times, 0.5);
}

} // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "base";
  const double run_seconds = env_number("SPEECH_BENCH_SECONDS", 300);
  const bool flash =
      env_number("SPEECH_BENCH_FLASH", speech_recognizer::RECOGNIZER_FLASH_ATTENTION ? 1 : 0) != 0;
  whisper::quiet_library_log_once();
  const auto path = model_file(name);
  auto model = whisper::LoadedModel::load(path, flash);
  if (!model) {
    std::fprintf(stderr, "%s\n", model.error().c_str());
    return 1;
  }
  std::shared_ptr<whisper::ModelRunner> runner(
      std::move(whisper::ModelRunner::create(model.value()).value()));
  const unsigned cores = whisper::available_processors();
  const unsigned threads = speech_recognizer::recognizer_threads(cores);

  std::mutex mutex;
  std::vector<Call> calls;
  std::vector<Clock::time_point> finals;
  std::size_t interims = 0;
  bool ended = false;
  std::condition_variable done;
  auto transcribe = speech_recognizer::model_transcriber(runner, model.value()->audio_ctx(), "ja");
  speech_recognizer::TranscribeFn timed = [&](const std::vector<float>& samples,
                                              const std::atomic<bool>& cancel) {
    const auto start = Clock::now();
    auto text = transcribe(samples, cancel);
    std::lock_guard lock(mutex);
    calls.push_back({samples, seconds_between(start, Clock::now()), cancel.load()});
    // The speaking model always says the same: numbered, every interim is new.
    return text ? Result<std::string>(text.value() + std::to_string(calls.size())) : text;
  };
  speech_recognizer::RecognizerEvents events;
  events.result = [&](std::size_t, const std::string&, bool is_final) {
    std::lock_guard lock(mutex);
    if (is_final) {
      finals.push_back(Clock::now());
    } else {
      ++interims;
    }
  };
  events.end = [&] {
    std::lock_guard lock(mutex);
    ended = true;
    done.notify_all();
  };
  // The page's capture tuning, as a session started from the page gets it.
  const auto params = speech_recognizer::tuned_params({}, {{"WHISPER_SILENCE_MS", 700},
                                                           {"WHISPER_RMS_THRESHOLD", 0.00012},
                                                           {"WHISPER_CONFIRM_FRAMES", 3},
                                                           {"WHISPER_INTERIM_INTERVAL", 900}});
  speech_recognizer::StreamingRecognizer recognizer(timed, events, params);

  std::vector<double> speech_ends;
  const auto audio = meeting(run_seconds, speech_ends);
  const auto start = Clock::now();
  for (std::size_t at = 0; at < audio.size(); at += FRAME) {
    const auto end = std::min(audio.size(), at + FRAME);
    std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(
                                              static_cast<double>(end) * 1e6 / 16000)));
    recognizer.feed({audio.begin() + static_cast<std::ptrdiff_t>(at),
                     audio.begin() + static_cast<std::ptrdiff_t>(end)});
  }
  const double backlog = static_cast<double>(recognizer.waiting_samples()) / 16000;
  const auto fed = Clock::now();
  recognizer.stop();
  {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ended; });
  }
  const double drain = seconds_between(fed, Clock::now());

  std::vector<double> delays;
  for (std::size_t i = 0; i < finals.size() && i < speech_ends.size(); ++i) {
    delays.push_back(seconds_between(start, finals[i]) - speech_ends[i]);
  }
  const std::size_t third = delays.size() / 3;
  const double early = quantile({delays.begin(), delays.begin() + third}, 0.5);
  const double late = quantile({delays.end() - third, delays.end()}, 0.5);

  std::vector<Call> final_calls;
  std::vector<double> in_run;
  for (const auto& call : calls) {
    if (!call.cancelled && call.samples.size() > 3 * 16000) {
      in_run.push_back(call.seconds);
      if (final_calls.size() < 8) {
        final_calls.push_back(call);
      }
    }
  }
  // The same samples again, one call after another: the recognizer's run against whisper's own.
  std::vector<double> alone;
  const std::atomic<bool> never{false};
  for (const auto& call : final_calls) {
    const auto t = Clock::now();
    (void)transcribe(call.samples, never);
    alone.push_back(seconds_between(t, Clock::now()));
  }
  whisper_context* library =
      whisper_init_from_file_with_params(path.c_str(), whisper_context_default_params());
  const double own_shaped = library_call(library, final_calls, threads, true);
  const double own_full = library_call(library, final_calls, threads, false);
  whisper_free(library);

  std::printf("| %s | %u | %u | %s | %zu/%zu | %.2f / %.2f / %.2f | %.2f -> %.2f | %.2f | %.1f "
              "| %.1f | %.3f | %.3f | %.3f | %.3f | %.2f |\n",
              name.c_str(), cores, threads, flash ? "on" : "off", finals.size(), speech_ends.size(),
              quantile(delays, 0.5), quantile(delays, 0.95), quantile(delays, 1.0), early, late,
              static_cast<double>(interims) / (SPEECH_S * static_cast<double>(speech_ends.size())),
              backlog, drain, quantile(in_run, 0.5), quantile(alone, 0.5), own_shaped, own_full,
              quantile(alone, 0.5) / own_shaped);
  return 0;
}
