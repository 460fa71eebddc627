#include "streaming_recognizer.h"

#include "hallucination.h"

#include <chrono>
#include <iostream>
#include <span>

namespace tessivo::speech_recognizer {

StreamingRecognizer::StreamingRecognizer(TranscribeFn transcribe, RecognizerEvents events,
                                         RecognizerParams params)
    : m_transcribe(std::move(transcribe)), m_events(std::move(events)), m_params(params),
      m_detector(params.detector) {
  m_worker = std::thread([this] { run(); });
}

StreamingRecognizer::~StreamingRecognizer() {
  abort();
  join();
}

void StreamingRecognizer::join() {
  if (!m_worker.joinable()) {
    return;
  }
  if (m_worker.get_id() == std::this_thread::get_id()) {
    // Let go from inside an event: the thread is about to return anyway.
    m_worker.detach();
  } else {
    m_worker.join();
  }
}

bool StreamingRecognizer::interim_due() const {
  // Not while the speaker pauses: the pause may end the utterance, and whisper looks at its abort
  // callback only once the encoder is done, so the final would wait for the interim's encode.
  return m_params.interim_results && m_in_speech && m_finals.empty() && m_silence == 0 &&
         m_since_interim >= m_params.interim_interval_samples &&
         m_utterance.size() >= m_params.min_interim_samples && interim_fits();
}

bool StreamingRecognizer::interim_fits() const {
  // Started on a loud block, an interim that ends within the quiet that closes the utterance is
  // done before that utterance's final can begin. The call's time grows with its audio.
  // Quiet is counted in whole blocks, so the cut comes after the last of them.
  const std::size_t blocks =
      (m_params.silence_samples + m_params.block_samples - 1) / m_params.block_samples;
  return m_call_cost.expected(m_utterance.size()) * static_cast<double>(SAMPLE_RATE) <=
         static_cast<double>(blocks * m_params.block_samples);
}

bool StreamingRecognizer::idle() const {
  return !m_busy && m_finals.empty() && !interim_due();
}

void StreamingRecognizer::wait_until_handled() {
  std::unique_lock lock(m_mutex);
  m_progress.wait(lock, [&] { return idle() || m_ended.load(); });
}

std::size_t StreamingRecognizer::waiting_samples() {
  std::lock_guard lock(m_mutex);
  std::size_t total = 0;
  for (const auto& u : m_finals) {
    total += u.samples.size();
  }
  return total;
}

void StreamingRecognizer::feed(std::vector<float> samples) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stop_requested || m_abort.load() || m_ended.load()) {
      return;
    }
    // Cutting is cheap and done at once, so the end of an utterance is seen when it is fed,
    // whatever the worker is busy with.
    m_partial_block.insert(m_partial_block.end(), samples.begin(), samples.end());
    std::size_t used = 0;
    while (m_partial_block.size() - used >= m_params.block_samples) {
      take_block(m_partial_block.data() + used);
      used += m_params.block_samples;
    }
    m_partial_block.erase(m_partial_block.begin(),
                          m_partial_block.begin() + static_cast<std::ptrdiff_t>(used));
  }
  m_wake.notify_one();
}

void StreamingRecognizer::stop() {
  {
    std::lock_guard lock(m_mutex);
    if (m_stop_requested) {
      return;
    }
    m_stop_requested = true;
    // The last few samples that do not fill a block still belong to the speech.
    if (m_in_speech) {
      m_utterance.insert(m_utterance.end(), m_partial_block.begin(), m_partial_block.end());
      end_utterance();
    }
    m_partial_block.clear();
  }
  m_wake.notify_one();
}

void StreamingRecognizer::abort() {
  {
    std::lock_guard lock(m_mutex);
    m_abort.store(true);
    m_cancel_interim.store(true);
  }
  m_wake.notify_one();
}

void StreamingRecognizer::take_block(const float* block) {
  std::span<const float> samples(block, m_params.block_samples);
  const bool loud = m_detector.loud(samples);
  if (!m_in_speech) {
    m_preroll.emplace_back(samples.begin(), samples.end());
    const std::size_t keep_blocks =
        m_params.confirm_blocks + m_params.preroll_samples / m_params.block_samples;
    while (m_preroll.size() > keep_blocks) {
      m_preroll.pop_front();
    }
    m_loud_run = loud ? m_loud_run + 1 : 0;
    if (m_loud_run >= m_params.confirm_blocks) {
      start_utterance();
    }
    return;
  }
  m_utterance.insert(m_utterance.end(), samples.begin(), samples.end());
  m_since_interim += samples.size();
  if (m_since_interim >= m_params.interim_interval_samples && m_slow_call) {
    // No room for this interim: the model would still be busy when the next one falls due.
    m_since_interim = 0;
    m_slow_call = false;
  }
  m_silence = loud ? 0 : m_silence + samples.size();
  if (m_silence >= m_params.silence_samples ||
      m_utterance.size() >= m_params.max_utterance_samples) {
    end_utterance();
  }
}

void StreamingRecognizer::start_utterance() {
  m_in_speech = true;
  ++m_serial;
  m_utterance.clear();
  for (const auto& block : m_preroll) {
    m_utterance.insert(m_utterance.end(), block.begin(), block.end());
  }
  m_preroll.clear();
  m_since_interim = m_utterance.size();
  m_silence = 0;
  m_last_interim.clear();
}

void StreamingRecognizer::end_utterance() {
  m_finals.push_back({std::move(m_utterance), std::move(m_last_interim)});
  m_utterance.clear();
  m_last_interim.clear();
  m_in_speech = false;
  m_loud_run = 0;
  m_silence = 0;
  m_since_interim = 0;
  // Its final goes first: an interim of it still running would only hold the final up.
  m_cancel_interim.store(true);
}

StreamingRecognizer::Job StreamingRecognizer::next_job(std::unique_lock<std::mutex>& lock) {
  m_wake.wait(lock, [&] {
    return m_abort.load() || !m_finals.empty() || interim_due() || m_stop_requested;
  });
  Job job;
  if (m_abort.load()) {
    job.kind = Job::Kind::End;
  } else if (!m_finals.empty()) {
    job.kind = Job::Kind::Final;
    job.samples = std::move(m_finals.front().samples);
    job.last_interim = std::move(m_finals.front().last_interim);
    m_finals.pop_front();
  } else if (interim_due()) {
    job.kind = Job::Kind::Interim;
    job.samples = m_utterance;
    job.serial = m_serial;
    m_since_interim = 0;
    m_cancel_interim.store(false);
  } else {
    job.kind = Job::Kind::End; // stopped, and every final handed out
  }
  m_busy = job.kind != Job::Kind::End;
  return job;
}

void StreamingRecognizer::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_mutex);
      job = next_job(lock);
    }
    if (job.kind == Job::Kind::End) {
      break;
    }
    const auto started = std::chrono::steady_clock::now();
    bool go_on = true;
    bool completed = true;
    if (job.kind == Job::Kind::Final) {
      go_on = run_final(job);
    } else {
      completed = run_interim(job);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    {
      std::lock_guard lock(m_mutex);
      m_busy = false;
      m_slow_call = seconds * static_cast<double>(SAMPLE_RATE) >
                    static_cast<double>(m_params.interim_interval_samples);
      if (completed) {
        m_call_cost.observe(job.samples.size(), seconds);
      }
    }
    m_progress.notify_all();
    if (!go_on || m_abort.load()) {
      break;
    }
  }
  // The model is let go before the end is told, so a new session may load it again.
  m_transcribe = nullptr;
  {
    std::lock_guard lock(m_mutex);
    m_ended.store(true);
    m_busy = false;
    m_finals.clear();
  }
  m_progress.notify_all();
  if (m_events.end) {
    m_events.end();
  }
}

Result<std::string> StreamingRecognizer::transcribe(const std::vector<float>& samples,
                                                    const std::atomic<bool>& cancel) {
  auto text = m_transcribe(samples, cancel);
  if (text && is_hallucination(text.value())) {
    return std::string();
  }
  return text;
}

bool StreamingRecognizer::run_interim(const Job& job) {
  auto text = transcribe(job.samples, m_cancel_interim);
  if (!text) {
    // A failed or cancelled interim shows nothing; the final tries again with more audio.
    return false;
  }
  if (text.value().empty()) {
    return true;
  }
  {
    std::lock_guard lock(m_mutex);
    if (m_abort.load() || job.serial != m_serial || !m_in_speech ||
        text.value() == m_last_interim) {
      return true;
    }
    m_last_interim = text.value();
  }
  if (m_events.result) {
    m_events.result(m_index, text.value(), false);
  }
  return true;
}

bool StreamingRecognizer::run_final(Job& job) {
  auto text = transcribe(job.samples, m_abort);
  if (m_abort.load()) {
    return false;
  }
  if (!text) {
    std::cerr << "[speech] transcription failed: " << text.error() << "\n";
    if (m_events.error) {
      m_events.error(text.error());
    }
    return false;
  }
  // An utterance whose last try said nothing keeps its latest interim, so it is closed.
  const std::string final_text = text.value().empty() ? job.last_interim : text.value();
  if (final_text.empty()) {
    return true;
  }
  if (m_events.result) {
    m_events.result(m_index, final_text, true);
  }
  ++m_index;
  return true;
}

} // namespace tessivo::speech_recognizer
