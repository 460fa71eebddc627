#include "streaming_recognizer.h"

#include "hallucination.h"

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

void StreamingRecognizer::wait_until_handled() {
  std::unique_lock lock(m_mutex);
  m_progress.wait(lock, [&] { return m_handled >= m_fed || m_ended.load(); });
}

void StreamingRecognizer::feed(std::vector<float> samples) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stop_requested || m_abort.load()) {
      return;
    }
    m_queue.insert(m_queue.end(), samples.begin(), samples.end());
    m_fed += samples.size();
  }
  m_wake.notify_one();
}

void StreamingRecognizer::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop_requested = true;
  }
  m_wake.notify_one();
}

void StreamingRecognizer::abort() {
  {
    std::lock_guard lock(m_mutex);
    m_abort.store(true);
  }
  m_wake.notify_one();
}

void StreamingRecognizer::run() {
  for (;;) {
    std::vector<float> batch;
    bool stop_requested = false;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [&] { return !m_queue.empty() || m_stop_requested || m_abort.load(); });
      if (m_abort.load()) {
        break;
      }
      batch.swap(m_queue);
      stop_requested = m_stop_requested;
    }
    const bool stopping = stop_requested && batch.empty();
    if (stopping) {
      // The last few samples that do not fill a block still belong to the speech.
      if (m_in_speech) {
        m_utterance.insert(m_utterance.end(), m_partial_block.begin(), m_partial_block.end());
      }
      finalize();
      break;
    }
    // Audio is handled in arrival order; anything fed meanwhile waits for the next round.
    m_partial_block.insert(m_partial_block.end(), batch.begin(), batch.end());
    std::size_t used = 0;
    while (!m_failed && !m_abort.load() &&
           m_partial_block.size() - used >= m_params.block_samples) {
      take_block(m_partial_block.data() + used);
      used += m_params.block_samples;
    }
    m_partial_block.erase(m_partial_block.begin(),
                          m_partial_block.begin() + static_cast<std::ptrdiff_t>(used));
    if (m_failed || m_abort.load()) {
      break;
    }
    if (!stop_requested) {
      interim();
    }
    {
      std::lock_guard lock(m_mutex);
      m_handled += batch.size();
    }
    m_progress.notify_all();
  }
  // The model is let go before the end is told, so a new session may load it again.
  m_transcribe = nullptr;
  {
    std::lock_guard lock(m_mutex);
    m_ended.store(true);
  }
  m_progress.notify_all();
  if (m_events.end) {
    m_events.end();
  }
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
  m_silence = loud ? 0 : m_silence + samples.size();
  if (m_silence >= m_params.silence_samples ||
      m_utterance.size() >= m_params.max_utterance_samples) {
    finalize();
  }
}

void StreamingRecognizer::start_utterance() {
  m_in_speech = true;
  m_utterance.clear();
  for (const auto& block : m_preroll) {
    m_utterance.insert(m_utterance.end(), block.begin(), block.end());
  }
  m_preroll.clear();
  m_since_interim = m_utterance.size();
  m_silence = 0;
  m_last_interim.clear();
}

Result<std::string> StreamingRecognizer::transcribe(const std::vector<float>& samples) {
  auto text = m_transcribe(samples, m_abort);
  if (text && is_hallucination(text.value())) {
    return std::string();
  }
  return text;
}

void StreamingRecognizer::interim() {
  if (!m_params.interim_results || !m_in_speech ||
      m_since_interim < m_params.interim_interval_samples ||
      m_utterance.size() < m_params.min_interim_samples) {
    return;
  }
  m_since_interim = 0;
  auto text = transcribe(m_utterance);
  if (m_abort.load() || !text) {
    // A failed interim shows nothing; the final tries again with more audio.
    return;
  }
  if (!text.value().empty() && text.value() != m_last_interim) {
    m_last_interim = text.value();
    if (m_events.result) {
      m_events.result(m_index, m_last_interim, false);
    }
  }
}

void StreamingRecognizer::finalize() {
  if (!m_in_speech) {
    return;
  }
  std::vector<float> utterance;
  utterance.swap(m_utterance);
  m_in_speech = false;
  m_loud_run = 0;
  m_silence = 0;
  m_since_interim = 0;
  auto text = transcribe(utterance);
  if (m_abort.load()) {
    return;
  }
  if (!text) {
    std::cerr << "[speech] transcription failed: " << text.error() << "\n";
    m_failed = true;
    if (m_events.error) {
      m_events.error(text.error());
    }
    return;
  }
  // An utterance whose last try said nothing keeps its latest interim, so it is closed.
  std::string final_text = text.value().empty() ? m_last_interim : text.value();
  m_last_interim.clear();
  if (final_text.empty()) {
    return;
  }
  if (m_events.result) {
    m_events.result(m_index, final_text, true);
  }
  ++m_index;
}

} // namespace tessivo::speech_recognizer
