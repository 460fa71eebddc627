// One recognition session: 16 kHz frames come in from the page and are cut into utterances by
// loudness as they arrive; a worker thread transcribes each ended utterance for its final result
// and, while someone speaks and there is time to spare, the utterance so far for an interim one.
// Interims never hold a final up: whisper cannot stop an encode part way, so none starts while the
// speaker pauses or when the model would still be on it once the quiet that ends the utterance is
// over, and the one that runs when its utterance ends is cancelled (it stops after its encode).
#pragma once

#include "call_cost.h"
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
  /** Audio between interim results; an interim is also skipped when the call before took longer
   *  than this, while a final waits, while the latest block was quiet, and when the model's
   *  expected time for the audio so far (from the latest calls) is longer than `silence_samples`.
   */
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

  /** Looks at the samples at once (cutting utterances by loudness) and returns; transcription
   *  runs on the worker. Ignored after stop or abort. */
  void feed(std::vector<float> samples);
  /** Ends the speech in progress, hands out every final still owed, then ends. */
  void stop();
  /** Drops everything and ends without another result. */
  void abort();
  /** True once the end has been handed out. */
  bool ended() const { return m_ended.load(); }
  /** Waits for the end. */
  void join();
  /** Waits until the worker has nothing left to do for what was fed so far (or has ended). */
  void wait_until_handled();
  /** Audio of ended utterances whose transcription has not started yet. */
  std::size_t waiting_samples();

private:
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

  void run();
  Job next_job(std::unique_lock<std::mutex>& lock);
  bool interim_due() const;
  bool interim_fits() const;
  bool idle() const;
  void take_block(const float* block);
  void start_utterance();
  void end_utterance();
  /** False when the call failed or was cancelled. */
  bool run_interim(const Job& job);
  bool run_final(Job& job);
  Result<std::string> transcribe(const std::vector<float>& samples,
                                 const std::atomic<bool>& cancel);

  TranscribeFn m_transcribe;
  RecognizerEvents m_events;
  RecognizerParams m_params;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_progress;
  bool m_stop_requested = false;
  bool m_busy = false;
  std::atomic<bool> m_abort{false};
  /** Stops the interim that runs (its utterance ended, or the session did). */
  std::atomic<bool> m_cancel_interim{false};
  std::atomic<bool> m_ended{false};

  // Cutting the audio, under the lock.
  SpeechDetector m_detector;
  std::vector<float> m_partial_block;
  std::deque<std::vector<float>> m_preroll;
  std::size_t m_loud_run = 0;
  bool m_in_speech = false;
  std::vector<float> m_utterance;
  std::size_t m_serial = 0; // counts utterances, so a late interim knows its own ended
  std::size_t m_silence = 0;
  std::size_t m_since_interim = 0;
  std::string m_last_interim;
  std::deque<Utterance> m_finals;
  /** The previous call took longer than the interim interval: the next interim is skipped. */
  bool m_slow_call = false;
  /** The model's time for an amount of audio, from the completed calls. */
  CallCost m_call_cost;

  // The worker's own.
  std::size_t m_index = 0;

  std::thread m_worker;
};

} // namespace tessivo::speech_recognizer
