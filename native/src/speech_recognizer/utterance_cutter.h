// Cuts a stream of 16 kHz audio into utterances by loudness, block by block: a run of loud blocks
// starts one (with a little audio from before it), a stretch of quiet or the 30 s cap ends it.
// Pure: blocks in, starts and ends out; no clock, no thread.
#pragma once

#include "speech_detector.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace tessivo::speech_recognizer {

inline constexpr std::size_t SAMPLE_RATE = 16000;

/** What decides when speech starts and ends; may change between blocks. */
struct CutThresholds {
  /** Loud blocks in a row that start an utterance. */
  std::size_t confirm_blocks = 3;
  /** Silence that ends an utterance. */
  std::size_t silence_samples = SAMPLE_RATE * 7 / 10;
  /** Blocks at or above this root-mean-square level may be speech, whatever the background. */
  float min_level = DetectorParams{}.min_level;
};

struct CutterParams {
  /** Loudness is judged per block of 100 ms. */
  std::size_t block_samples = SAMPLE_RATE / 10;
  /** Audio kept from before the first loud block, so the first syllable is not cut. */
  std::size_t preroll_samples = SAMPLE_RATE * 3 / 10;
  /** One call covers at most 30 s: a longer utterance is cut there. */
  std::size_t max_utterance_samples = SAMPLE_RATE * 30;
  CutThresholds thresholds = {};
  DetectorParams detector = {};
};

/** What one block did. */
enum class Cut { None, Started, Ended };

class UtteranceCutter {
public:
  explicit UtteranceCutter(CutterParams params);

  /** Looks at one block of `block_samples`. On `Ended` the utterance is in `take_ended()`. */
  Cut take_block(std::span<const float> block);
  /** Feeds whole blocks out of `samples` (the rest waits for more); the cuts in order. */
  std::vector<Cut> feed(std::span<const float> samples);
  /** Ends the speech in progress with the samples still short of a block; nullopt when there is
   *  none. */
  std::optional<std::vector<float>> finish();
  /** The audio of the utterance that ended last. */
  std::vector<float> take_ended();

  void set_thresholds(const CutThresholds& thresholds);
  const CutterParams& params() const { return m_params; }

  bool in_speech() const { return m_in_speech; }
  /** The utterance so far (empty outside speech). */
  const std::vector<float>& utterance() const { return m_utterance; }
  /** Quiet at the end of the utterance so far. */
  std::size_t silence() const { return m_silence; }
  /** Samples looked at since the start, in whole blocks: the stream's own clock. */
  std::size_t position() const { return m_position; }
  /** The quiet that ends an utterance, counted in whole blocks as the cut counts it. */
  std::size_t quiet_that_ends() const;

private:
  void start_utterance();
  void end_utterance();

  CutterParams m_params;
  SpeechDetector m_detector;
  std::vector<float> m_partial;
  std::deque<std::vector<float>> m_preroll;
  std::size_t m_loud_run = 0;
  bool m_in_speech = false;
  std::vector<float> m_utterance;
  std::vector<float> m_ended;
  std::size_t m_silence = 0;
  std::size_t m_position = 0;
};

} // namespace tessivo::speech_recognizer
