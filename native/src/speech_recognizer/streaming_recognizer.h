// One recognition session: 16 kHz frames come in from the page, a worker thread cuts them into
// utterances by loudness and transcribes each one, with interim results while it goes on and a
// final result after a short silence.
#pragma once

#include "speech_detector.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <tessivo/result.h>
#include <thread>
#include <vector>

namespace tessivo::speech_recognizer {

inline constexpr std::size_t SAMPLE_RATE = 16000;

struct RecognizerParams {
  bool interim_results = true;
  /** Loudness is judged per block of 100 ms. */
  std::size_t block_samples = SAMPLE_RATE / 10;
  /** Loud blocks in a row that start an utterance. */
  std::size_t confirm_blocks = 3;
  /** Audio kept from before the first loud block, so the first syllable is not cut. */
  std::size_t preroll_samples = SAMPLE_RATE * 3 / 10;
  /** Audio between interim results. */
  std::size_t interim_interval_samples = SAMPLE_RATE * 9 / 10;
  /** No interim for less audio than this. */
  std::size_t min_interim_samples = SAMPLE_RATE;
  /** Silence that ends an utterance. */
  std::size_t silence_samples = SAMPLE_RATE * 7 / 10;
  /** One call covers at most 30 s: a longer utterance is cut there. */
  std::size_t max_utterance_samples = SAMPLE_RATE * 30;
  DetectorParams detector = {};
};

/** Runs the model over one utterance: its text (empty when nothing was said) or an error. When
 *  `cancel` turns true the run may stop early. */
using TranscribeFn = std::function<Result<std::string>(const std::vector<float>& samples,
                                                       const std::atomic<bool>& cancel)>;

/** Called on the worker thread. `result` gets the result's index in the session, its text and
 *  whether it is final; `error` the text of a failed transcription; `end` comes once, last. */
struct RecognizerEvents {
  std::function<void(std::size_t index, const std::string& transcript, bool is_final)> result;
  std::function<void(const std::string& error)> error;
  std::function<void()> end;
};

class StreamingRecognizer {
public:
  StreamingRecognizer(TranscribeFn transcribe, RecognizerEvents events, RecognizerParams params);
  /** Aborts when still running and waits for the worker. */
  ~StreamingRecognizer();
  StreamingRecognizer(const StreamingRecognizer&) = delete;
  StreamingRecognizer& operator=(const StreamingRecognizer&) = delete;

  /** Queues samples and returns at once. Ignored after stop or abort. */
  void feed(std::vector<float> samples);
  /** Transcribes what was fed, hands out the last final, then ends. */
  void stop();
  /** Drops everything and ends without another result. */
  void abort();
  /** True once the end has been handed out. */
  bool ended() const { return m_ended.load(); }
  /** Waits for the end. */
  void join();
  /** Waits until everything fed so far has been looked at (or the session ended). */
  void wait_until_handled();

private:
  void run();
  void take_block(const float* block);
  void start_utterance();
  void interim();
  void finalize();
  Result<std::string> transcribe(const std::vector<float>& samples);

  TranscribeFn m_transcribe;
  RecognizerEvents m_events;
  RecognizerParams m_params;
  SpeechDetector m_detector;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<float> m_queue;
  std::size_t m_fed = 0;
  std::size_t m_handled = 0;
  std::condition_variable m_progress;
  bool m_stop_requested = false;
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_ended{false};

  // Worker state.
  std::vector<float> m_partial_block;
  std::deque<std::vector<float>> m_preroll;
  std::size_t m_loud_run = 0;
  bool m_in_speech = false;
  std::vector<float> m_utterance;
  std::size_t m_silence = 0;
  std::size_t m_since_interim = 0;
  std::string m_last_interim;
  std::size_t m_index = 0;
  bool m_failed = false;

  std::thread m_worker;
};

} // namespace tessivo::speech_recognizer
