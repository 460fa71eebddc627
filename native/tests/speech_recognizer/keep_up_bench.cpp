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
// SPEECH_BENCH_FLASH=0 loads the model without flash attention. A second line tells where each
// final's delay goes: the quiet the cut waits for, the wait behind an interim, the final call
// (encode and decode as whisper.cpp times them on the same samples), and the telling.
// SPEECH_BENCH_WINDOW_MS=n runs a stand-in for the window's thread (n ms of work per 60 Hz frame)
// and prints how late its frames began. SPEECH_BENCH_COMPARE=n compares the first n final calls
// alone and with whisper.cpp's own (8; 0 for none; SPEECH_BENCH_LIBRARY=0 skips whisper.cpp's).
// SPEECH_BENCH_BUSY=n runs n busy threads beside the recognizer, on the same cores, for the whole
// run and the calls alone after it (a shared machine: a video call, a build).
// SPEECH_BENCH_THREADS=n, SPEECH_BENCH_NICE=n and SPEECH_BENCH_BATCH=0|1 place the runs otherwise
// than the application does.
#include "call_shape.h"
#include "loaded_model.h"
#include "recognizer_service.h"
#include "recognizer_tuning.h"
#include "speech_audio.h"
#include "streaming_recognizer.h"
#include "tiny_model.h"
#include "transcription.h"
#include "window_probe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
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
  Clock::time_point start;
  Clock::time_point end;
};

/** One final as it was handed out, with the call that made it. */
struct Told {
  Clock::time_point at;
  Call call;
};

/** The frame whose feeding cut the utterance: the one the final's samples end with. */
std::size_t cut_frame(const std::vector<float>& audio, const std::vector<float>& samples) {
  constexpr std::size_t TAIL = 64;
  for (std::size_t k = 1; k * FRAME <= audio.size(); ++k) {
    if (samples.size() >= TAIL &&
        std::equal(samples.end() - TAIL, samples.end(),
                   audio.begin() + static_cast<std::ptrdiff_t>(k * FRAME - TAIL))) {
      return k - 1;
    }
  }
  return audio.size() / FRAME;
}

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

/** whisper.cpp's own encode and decode times (ms, medians) for the calls with their audio_ctx. */
std::pair<double, double> library_parts(whisper_context* ctx, const std::vector<Call>& calls,
                                        unsigned threads) {
  std::vector<double> encode;
  std::vector<double> decode;
  for (const auto& call : calls) {
    whisper_reset_timings(ctx);
    library_call(ctx, {call}, threads, true);
    const whisper_timings* t = whisper_get_timings(ctx);
    encode.push_back(t->encode_ms);
    decode.push_back(t->decode_ms + t->batchd_ms + t->prompt_ms);
  }
  return {quantile(encode, 0.5), quantile(decode, 0.5)};
}

void print_parts(const std::vector<Told>& told, const std::vector<double>& speech_ends,
                 const std::vector<Clock::time_point>& fed, const std::vector<float>& audio,
                 Clock::time_point start, std::pair<double, double> library) {
  std::vector<double> cut;
  std::vector<double> wait;
  std::vector<double> call;
  std::vector<double> tell;
  for (const auto& t : told) {
    const std::size_t k = cut_frame(audio, t.call.samples);
    // A final that joined several utterances: the last of them is the one its cut ended.
    const double cut_at = static_cast<double>((k + 1) * FRAME) / 16000;
    const auto last = std::upper_bound(speech_ends.begin(), speech_ends.end(), cut_at);
    if (k >= fed.size() || last == speech_ends.begin()) {
      continue;
    }
    cut.push_back(seconds_between(start, fed[k]) - *(last - 1));
    wait.push_back(seconds_between(fed[k], t.call.start));
    call.push_back(t.call.seconds);
    tell.push_back(seconds_between(t.call.end, t.at));
  }
  std::printf("|   | where the delay goes, s (median / p95) | cut after the speech %.2f / %.2f | "
              "wait for the call before (interim or final) %.2f / %.2f | final call %.2f / %.2f "
              "(whisper.cpp: encode "
              "%.2f, decode %.2f) | told %.3f / %.3f |\n",
              quantile(cut, 0.5), quantile(cut, 0.95), quantile(wait, 0.5), quantile(wait, 0.95),
              quantile(call, 0.5), quantile(call, 0.95), library.first / 1000,
              library.second / 1000, quantile(tell, 0.5), quantile(tell, 0.95));
}

} // namespace

/** Another program that keeps `n` cores busy (a video call, a build), on the same cores as the
 *  recognizer, until destroyed. A process of its own, as other programs are: the recognizer
 *  tells its own CPU time from theirs. */
class BusyProgram {
public:
  explicit BusyProgram(std::size_t n) {
    if (n == 0) {
      return;
    }
    m_child = fork();
    if (m_child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (std::size_t i = 1; i < n; ++i) {
        std::thread(spin).detach();
      }
      spin();
    }
  }
  ~BusyProgram() {
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      waitpid(m_child, nullptr, 0);
    }
  }
  BusyProgram(const BusyProgram&) = delete;
  BusyProgram& operator=(const BusyProgram&) = delete;

private:
  [[noreturn]] static void spin() {
    volatile std::uint64_t x = 0;
    for (;;) {
      x = x + 1;
    }
  }
  pid_t m_child = -1;
};

/** Each utterance's delay from the end of its speech to the final that covered it: a final
 *  whose call joined several waiting utterances covers all of them. */
std::vector<double> delays_of(const std::vector<Told>& told, const std::vector<double>& speech_ends,
                              const std::vector<float>& audio, Clock::time_point start) {
  std::vector<double> delays;
  for (const auto& t : told) {
    const double cut_at =
        static_cast<double>((cut_frame(audio, t.call.samples) + 1) * FRAME) / 16000;
    while (delays.size() < speech_ends.size() && speech_ends[delays.size()] <= cut_at) {
      delays.push_back(seconds_between(start, t.at) - speech_ends[delays.size()]);
    }
  }
  return delays;
}

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "base";
  const auto busy_threads = static_cast<std::size_t>(env_number("SPEECH_BENCH_BUSY", 0));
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
  speech_recognizer::RunPlacement placement;
  placement.threads = static_cast<unsigned>(env_number("SPEECH_BENCH_THREADS", 0));
  placement.priority.niceness =
      static_cast<int>(env_number("SPEECH_BENCH_NICE", placement.priority.niceness));
  placement.priority.batch =
      env_number("SPEECH_BENCH_BATCH", placement.priority.batch ? 1 : 0) != 0;
  std::mutex threads_mutex;
  std::vector<double> threads_used;
  placement.on_run = [&](unsigned n) {
    std::lock_guard lock(threads_mutex);
    threads_used.push_back(n);
  };
  const unsigned threads =
      placement.threads != 0 ? placement.threads : speech_recognizer::recognizer_threads(cores);

  std::mutex mutex;
  std::vector<Call> calls;
  std::vector<Clock::time_point> finals;
  std::vector<Told> told;
  Call last_call;
  std::size_t interims = 0;
  bool ended = false;
  std::condition_variable done;
  auto transcribe =
      speech_recognizer::model_transcriber(runner, model.value()->audio_ctx(), "ja", placement);
  speech_recognizer::TranscribeFn timed = [&](const std::vector<float>& samples,
                                              const std::atomic<bool>& cancel) {
    const auto start = Clock::now();
    auto text = transcribe(samples, cancel);
    std::lock_guard lock(mutex);
    const auto end = Clock::now();
    calls.push_back({samples, seconds_between(start, end), cancel.load(), start, end});
    last_call = calls.back();
    // The speaking model always says the same: numbered, every interim is new.
    return text ? Result<std::string>(text.value() + std::to_string(calls.size())) : text;
  };
  speech_recognizer::RecognizerEvents events;
  events.result = [&](std::size_t, const std::string&, bool is_final) {
    std::lock_guard lock(mutex);
    if (is_final) {
      finals.push_back(Clock::now());
      told.push_back({finals.back(), last_call});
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
  BusyProgram busy(busy_threads);
  std::vector<Clock::time_point> fed_at;
  speech_recognizer::testing::WindowProbe window(env_number("SPEECH_BENCH_WINDOW_MS", 0));
  const auto start = Clock::now();
  for (std::size_t at = 0; at < audio.size(); at += FRAME) {
    const auto end = std::min(audio.size(), at + FRAME);
    std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(
                                              static_cast<double>(end) * 1e6 / 16000)));
    recognizer.feed({audio.begin() + static_cast<std::ptrdiff_t>(at),
                     audio.begin() + static_cast<std::ptrdiff_t>(end)});
    fed_at.push_back(Clock::now());
  }
  const double backlog = static_cast<double>(recognizer.waiting_samples()) / 16000;
  const auto fed = Clock::now();
  recognizer.stop();
  {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ended; });
  }
  const double drain = seconds_between(fed, Clock::now());
  window.finish();

  std::vector<double> delays;
  {
    std::lock_guard lock(mutex);
    delays = delays_of(told, speech_ends, audio, start);
  }
  const std::size_t third = delays.size() / 3;
  const double early = quantile({delays.begin(), delays.begin() + third}, 0.5);
  const double late = quantile({delays.end() - third, delays.end()}, 0.5);

  const auto compared = static_cast<std::size_t>(env_number("SPEECH_BENCH_COMPARE", 8));
  std::vector<Call> final_calls;
  std::vector<double> in_run;
  for (const auto& call : calls) {
    if (!call.cancelled && call.samples.size() > 3 * 16000) {
      in_run.push_back(call.seconds);
      if (final_calls.size() < compared) {
        final_calls.push_back(call);
      }
    }
  }
  // The same samples again, one call after another: the recognizer's run against whisper's own.
  std::vector<double> alone;
  std::vector<double> run_over_alone;
  const std::atomic<bool> never{false};
  for (const auto& call : final_calls) {
    const auto t = Clock::now();
    (void)transcribe(call.samples, never);
    alone.push_back(seconds_between(t, Clock::now()));
    run_over_alone.push_back(call.seconds / alone.back());
  }
  double own_shaped = -1;
  double own_full = -1;
  std::pair<double, double> parts{-1000, -1000};
  if (!final_calls.empty() && env_number("SPEECH_BENCH_LIBRARY", 1) != 0) {
    whisper_context* library =
        whisper_init_from_file_with_params(path.c_str(), whisper_context_default_params());
    own_shaped = library_call(library, final_calls, threads, true);
    own_full = library_call(library, final_calls, threads, false);
    parts = library_parts(library, final_calls, threads);
    whisper_free(library);
  }

  const std::string used =
      placement.threads != 0
          ? std::to_string(placement.threads)
          : "free cores: " + std::to_string(static_cast<int>(quantile(threads_used, 0.0))) + "-" +
                std::to_string(static_cast<int>(quantile(threads_used, 1.0))) + ", median " +
                std::to_string(static_cast<int>(quantile(threads_used, 0.5)));
  std::printf("| %s | %u | %zu | %s, %s nice %d | %s | %zu (%zu)/%zu | %.2f / %.2f / %.2f | "
              "%.2f -> %.2f | %.2f | %.1f | %.1f | %.3f | %.3f | %.2f / %.2f | %.3f | %.3f | "
              "%.2f |\n",
              name.c_str(), cores, busy_threads, used.c_str(),
              placement.priority.batch ? "batch" : "other", placement.priority.niceness,
              flash ? "on" : "off", delays.size(), finals.size(), speech_ends.size(),
              quantile(delays, 0.5), quantile(delays, 0.95), quantile(delays, 1.0), early, late,
              static_cast<double>(interims) / (SPEECH_S * static_cast<double>(speech_ends.size())),
              backlog, drain, quantile(in_run, 0.5), quantile(alone, 0.5),
              quantile(run_over_alone, 0.5), quantile(run_over_alone, 1.0), own_shaped, own_full,
              quantile(alone, 0.5) / own_shaped);
  print_parts(told, speech_ends, fed_at, audio, start, parts);
  if (window.running()) {
    std::printf(
        "|   | window stand-in, %zu frames | began late, ms (median / p99 / max) %.2f / %.2f "
        "/ %.2f | frames missed %zu |\n",
        window.frames(), window.late_ms(0.5), window.late_ms(0.99), window.late_ms(1.0),
        window.missed());
  }
  return 0;
}
