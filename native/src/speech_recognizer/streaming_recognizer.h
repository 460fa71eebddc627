// One recognition session: 16 kHz frames come in from the page and are cut into utterances by
// loudness as they arrive (utterance_cutter); a worker thread transcribes each ended utterance for
// its final result and, when the interim policy allows, the utterance so far for an interim one.
// Finals that wait behind a running call are transcribed together in one call, so a slow machine
// delays them by at most about one call and never falls behind for good.
#pragma once

#include "interim_policy.h"
#include "utterance_cutter.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tessivo/result.h>
#include <thread>
#include <vector>

namespace tessivo::speech_recognizer {

struct RecognizerParams {
  bool interim_results = true;
  /** Loudness is judged per block of 100 ms. */
  std::size_t block_samples = SAMPLE_RATE / 10;
  /** Loud blocks in a row that start an utterance. */
  std::size_t confirm_blocks = 3;
  /** Audio kept from before the first loud block, so the first syllable is not cut. */
  std::size_t preroll_samples = SAMPLE_RATE * 3 / 10;
  /** Audio from the start of one interim to the next (see InterimPolicy). */
  std::size_t interim_interval_samples = SAMPLE_RATE * 9 / 10;
  /** No interim for less audio than this. */
  std::size_t min_interim_samples = SAMPLE_RATE;
  /** Silence that ends an utterance. */
  std::size_t silence_samples = SAMPLE_RATE * 7 / 10;
  /** One call covers at most 30 s: a longer utterance is cut there, and finals that waited are
   *  joined up to this much. */
  std::size_t max_utterance_samples = SAMPLE_RATE * 30;
  DetectorParams detector = {};
};

CutterParams cutter_params(const RecognizerParams& params);

/** Runs the model over one utterance: its text (empty when nothing was said) or an error. When
 *  `cancel` turns true the run may stop early. */
using TranscribeFn = std::function<Result<std::string>(const std::vector<float>& samples,
                                                       const std::atomic<bool>& cancel)>;

/** Seconds on a steady clock; the worker times its calls with it. */
using SecondsClock = std::function<double()>;
double steady_seconds();

/** Called on the worker thread. `result` gets the result's index in the session, its text and
 *  whether it is final; `error` the text of a failed transcription; `end` comes once, last. */
struct RecognizerEvents {
  std::function<void(std::size_t index, const std::string& transcript, bool is_final)> result;
  std::function<void(const std::string& error)> error;
  std::function<void()> end;
};

class StreamingRecognizer {
public:
  StreamingRecognizer(TranscribeFn transcribe, RecognizerEvents events, RecognizerParams params,
                      SecondsClock clock = steady_seconds);
  /** Aborts when still running and waits for the worker; from inside one of its own events it
   *  lets the worker finish on its own, and no event follows. */
  ~StreamingRecognizer();
  StreamingRecognizer(const StreamingRecognizer&) = delete;
  StreamingRecognizer& operator=(const StreamingRecognizer&) = delete;

  /** Looks at the samples at once (cutting utterances by loudness) and returns; transcription
   *  runs on the worker. Ignored after stop or abort. */
  void feed(std::vector<float> samples);
  /** New loudness and silence thresholds, from the next block on; the interim interval from the
   *  next utterance on. */
  void retune(const RecognizerParams& params);
  /** Ends the speech in progress, hands out every final still owed, then ends. */
  void stop();
  /** Drops everything and ends without another result. */
  void abort();
  /** True once the end has been handed out. */
  bool ended() const;
  /** Waits for the end. */
  void join();
  /** Waits until the worker has nothing left to do for what was fed so far (or has ended). */
  void wait_until_handled();
  /** Audio of ended utterances whose transcription has not started yet. */
  std::size_t waiting_samples();

private:
  struct Core;
  std::shared_ptr<Core> m_core;
  std::thread m_worker;
};

} // namespace tessivo::speech_recognizer
