#include "streaming_recognizer.h"

#include "hallucination.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>

namespace tessivo::speech_recognizer {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

CutterParams cutter_params(const RecognizerParams& params) {
  CutterParams cut;
  cut.block_samples = params.block_samples;
  cut.preroll_samples = params.preroll_samples;
  cut.max_utterance_samples = params.max_utterance_samples;
  cut.thresholds = {params.confirm_blocks, params.silence_samples, params.detector.min_level};
  cut.detector = params.detector;
  return cut;
}

namespace {

InterimParams interim_params(const RecognizerParams& params) {
  return {params.interim_results, params.interim_interval_samples, params.min_interim_samples};
}

} // namespace

/** Everything the worker touches. The worker holds it too, so a recognizer destroyed from one of
 *  its own events leaves the worker a live state to finish on. */
struct StreamingRecognizer::Core {
  Core(TranscribeFn model, RecognizerEvents recognizer_events, RecognizerParams given,
       SecondsClock seconds)
      : transcribe_fn(std::move(model)), events(std::move(recognizer_events)), params(given),
        clock(std::move(seconds)), cutter(cutter_params(given)), interims(interim_params(given)) {}

  struct Utterance {
    std::vector<float> samples;
    std::string last_interim;
  };
  /** What the worker does next; decided under the lock. */
  struct Job {
    enum class Kind { None, Final, Interim, End } kind = Kind::None;
    std::vector<float> samples;
    std::string last_interim;
    std::size_t serial = 0;
  };

  TranscribeFn transcribe_fn;
  RecognizerEvents events;
  RecognizerParams params;
  SecondsClock clock;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable progress;
  bool stop_requested = false;
  bool busy = false;
  std::atomic<bool> aborted{false};
  /** The recognizer is gone: the worker tells nothing more. */
  std::atomic<bool> released{false};
  /** Stops the interim that runs (its utterance ended, or the session did). */
  std::atomic<bool> cancel_interim{false};
  std::atomic<bool> ended{false};

  // Under the lock.
  UtteranceCutter cutter;
  InterimPolicy interims;
  std::size_t next_interval = 0; // a retuned interim interval, taken at the next utterance
  std::size_t serial = 0;        // counts utterances, so a late interim knows its own ended
  std::string last_interim;
  std::deque<Utterance> finals;

  // The worker's own.
  std::size_t index = 0;

  InterimMoment moment() const {
    return {cutter.in_speech(),        cutter.silence() > 0, !finals.empty(),
            cutter.utterance().size(), cutter.position(),    cutter.quiet_that_ends()};
  }
  bool interim_due() const { return interims.due(moment()); }
  bool idle() const { return !busy && finals.empty() && !interim_due(); }

  void take(const std::vector<Cut>& cuts) {
    for (const Cut cut : cuts) {
      if (cut == Cut::Started) {
        ++serial;
        last_interim.clear();
        if (next_interval != 0) {
          interims.set_interval(next_interval);
          next_interval = 0;
        }
        interims.utterance_started(cutter.position(), cutter.utterance().size());
      } else if (cut == Cut::Ended) {
        utterance_ended(cutter.take_ended());
      }
    }
  }

  void utterance_ended(std::vector<float> samples) {
    finals.push_back({std::move(samples), std::move(last_interim)});
    last_interim.clear();
    // Its final goes first: an interim of it still running would only hold the final up.
    cancel_interim.store(true);
  }

  Job next_job(std::unique_lock<std::mutex>& lock);
  void run();
  Result<std::string> transcribe(const std::vector<float>& samples,
                                 const std::atomic<bool>& cancel);
  bool run_interim(const Job& job);
  bool run_final(Job& job);
  bool telling() const { return !released.load(); }
};

StreamingRecognizer::StreamingRecognizer(TranscribeFn transcribe, RecognizerEvents events,
                                         RecognizerParams params, SecondsClock clock)
    : m_core(std::make_shared<Core>(std::move(transcribe), std::move(events), params,
                                    std::move(clock))) {
  m_worker = std::thread([core = m_core] { core->run(); });
}

StreamingRecognizer::~StreamingRecognizer() {
  m_core->released.store(true);
  abort();
  join();
}

bool StreamingRecognizer::ended() const {
  return m_core->ended.load();
}

void StreamingRecognizer::join() {
  if (!m_worker.joinable()) {
    return;
  }
  if (m_worker.get_id() == std::this_thread::get_id()) {
    // Let go from inside an event: the worker keeps the core alive until it returns.
    m_worker.detach();
  } else {
    m_worker.join();
  }
}

void StreamingRecognizer::wait_until_handled() {
  Core& c = *m_core;
  std::unique_lock lock(c.mutex);
  c.progress.wait(lock, [&] { return c.idle() || c.ended.load(); });
}

std::size_t StreamingRecognizer::waiting_samples() {
  Core& c = *m_core;
  std::lock_guard lock(c.mutex);
  std::size_t total = 0;
  for (const auto& u : c.finals) {
    total += u.samples.size();
  }
  return total;
}

void StreamingRecognizer::feed(std::vector<float> samples) {
  Core& c = *m_core;
  {
    std::lock_guard lock(c.mutex);
    if (c.stop_requested || c.aborted.load() || c.ended.load()) {
      return;
    }
    // Cutting is cheap and done at once, so the end of an utterance is seen when it is fed,
    // whatever the worker is busy with.
    c.take(c.cutter.feed(samples));
    c.interims.moved_on(c.cutter.position());
  }
  c.wake.notify_one();
}

void StreamingRecognizer::retune(const RecognizerParams& params) {
  Core& c = *m_core;
  {
    std::lock_guard lock(c.mutex);
    c.cutter.set_thresholds(cutter_params(params).thresholds);
    c.next_interval = params.interim_interval_samples;
  }
  // A shorter silence may have ended the utterance already; the next block tells.
  c.wake.notify_one();
}

void StreamingRecognizer::stop() {
  Core& c = *m_core;
  {
    std::lock_guard lock(c.mutex);
    if (c.stop_requested) {
      return;
    }
    c.stop_requested = true;
    if (auto last = c.cutter.finish()) {
      c.utterance_ended(std::move(*last));
    }
  }
  c.wake.notify_one();
}

void StreamingRecognizer::abort() {
  Core& c = *m_core;
  {
    std::lock_guard lock(c.mutex);
    c.aborted.store(true);
    c.cancel_interim.store(true);
  }
  c.wake.notify_one();
}

StreamingRecognizer::Core::Job
StreamingRecognizer::Core::next_job(std::unique_lock<std::mutex>& lock) {
  wake.wait(lock,
            [&] { return aborted.load() || !finals.empty() || interim_due() || stop_requested; });
  Job job;
  if (aborted.load()) {
    job.kind = Job::Kind::End;
  } else if (!finals.empty()) {
    // Every final that waited goes into this one call, up to the longest a call takes: the
    // model's time grows little with the audio, so the delay stays about one call.
    job.kind = Job::Kind::Final;
    do {
      auto& next = finals.front();
      job.samples.insert(job.samples.end(), next.samples.begin(), next.samples.end());
      if (!next.last_interim.empty()) {
        job.last_interim += next.last_interim;
      }
      finals.pop_front();
    } while (!finals.empty() &&
             job.samples.size() + finals.front().samples.size() <= params.max_utterance_samples);
  } else if (interim_due()) {
    job.kind = Job::Kind::Interim;
    job.samples = cutter.utterance();
    job.serial = serial;
    interims.interim_started(cutter.position());
    cancel_interim.store(false);
  } else {
    job.kind = Job::Kind::End; // stopped, and every final handed out
  }
  busy = job.kind != Job::Kind::End;
  return job;
}

void StreamingRecognizer::Core::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      job = next_job(lock);
    }
    if (job.kind == Job::Kind::End) {
      break;
    }
    const double started = clock();
    bool go_on = true;
    bool completed = true;
    if (job.kind == Job::Kind::Final) {
      go_on = run_final(job);
    } else {
      completed = run_interim(job);
    }
    const double seconds = clock() - started;
    {
      std::lock_guard lock(mutex);
      busy = false;
      interims.call_ended(job.samples.size(), seconds, completed);
    }
    progress.notify_all();
    if (!go_on || aborted.load()) {
      break;
    }
  }
  // The model is let go before the end is told, so a new session may load it again.
  transcribe_fn = nullptr;
  {
    std::lock_guard lock(mutex);
    ended.store(true);
    busy = false;
    finals.clear();
  }
  progress.notify_all();
  if (events.end && telling()) {
    events.end();
  }
}

Result<std::string> StreamingRecognizer::Core::transcribe(const std::vector<float>& samples,
                                                          const std::atomic<bool>& cancel) {
  auto text = transcribe_fn(samples, cancel);
  if (text && is_hallucination(text.value())) {
    return std::string();
  }
  return text;
}

bool StreamingRecognizer::Core::run_interim(const Job& job) {
  auto text = transcribe(job.samples, cancel_interim);
  if (!text) {
    // A failed or cancelled interim shows nothing; the final tries again with more audio.
    return false;
  }
  if (text.value().empty()) {
    return true;
  }
  {
    std::lock_guard lock(mutex);
    if (aborted.load() || job.serial != serial || !cutter.in_speech() ||
        text.value() == last_interim) {
      return true;
    }
    last_interim = text.value();
  }
  if (events.result && telling()) {
    events.result(index, text.value(), false);
  }
  return true;
}

bool StreamingRecognizer::Core::run_final(Job& job) {
  auto text = transcribe(job.samples, aborted);
  if (aborted.load()) {
    return false;
  }
  if (!text) {
    std::cerr << "[speech] transcription failed: " << text.error() << "\n";
    if (events.error && telling()) {
      events.error(text.error());
    }
    return false;
  }
  // An utterance whose last try said nothing keeps its latest interim, so it is closed.
  const std::string final_text = text.value().empty() ? job.last_interim : text.value();
  if (final_text.empty()) {
    return true;
  }
  if (events.result && telling()) {
    events.result(index, final_text, true);
  }
  ++index;
  return true;
}

} // namespace tessivo::speech_recognizer
