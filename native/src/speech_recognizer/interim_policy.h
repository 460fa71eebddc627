// When the recognizer transcribes the utterance so far for an interim, given how long the model's
// calls take. Positions are in samples of the stream (audio time), call times in seconds from the
// recognizer's clock, so the rule is the same on a fake clock.
#pragma once

#include "call_cost.h"

#include <cstddef>

namespace tessivo::speech_recognizer {

struct InterimParams {
  bool enabled = true;
  /** Audio from the start of one interim call to the start of the next. */
  std::size_t interval_samples = 16000 * 9 / 10;
  /** No interim for less audio than this. */
  std::size_t min_samples = 16000;
};

/** What the policy looks at, as the cutter and the queue of finals stand. */
struct InterimMoment {
  bool in_speech = false;
  /** The last block was quiet: the speaker pauses, and the pause may end the utterance. */
  bool pausing = false;
  bool finals_waiting = false;
  std::size_t utterance_samples = 0;
  /** The stream's position now. */
  std::size_t position = 0;
  /** The quiet that ends an utterance. */
  std::size_t quiet_that_ends = 0;
};

class InterimPolicy {
public:
  explicit InterimPolicy(InterimParams params) : m_params(params) {}

  /** An interim is due an interval after the previous one began; after a call that took longer
   *  than the interval, the next one that falls due gives way (see `moved_on`), so the model is
   *  not kept busy back to back.
   *  The one rule for giving way: no interim while it could hold a final up, that is while a
   *  final waits, while the speaker pauses, or when the model, as fast as its latest calls,
   *  would still be on it once the quiet that ends the utterance is over (whisper cannot stop an
   *  encode part way). */
  bool due(const InterimMoment& now) const;
  /** The stream moved on to `position`: an interim that falls due there after an overlong call
   *  is skipped, and the interval counts again from here. */
  void moved_on(std::size_t position);
  /** An interim call starts at stream position `position`. */
  void interim_started(std::size_t position) { m_last_start = position; }
  /** A call (interim or final) over `samples` took `seconds`; `completed` when it ran to its end
   *  (a cancelled one says nothing about the model's pace). */
  void call_ended(std::size_t samples, double seconds, bool completed);
  /** The expected time of a call over `samples`. */
  double expected(std::size_t samples) const { return m_cost.expected(samples); }
  /** An utterance started at `position`, with `preroll` samples from before it: the interval
   *  counts from its first sample. */
  void utterance_started(std::size_t position, std::size_t preroll);
  void set_interval(std::size_t samples) { m_params.interval_samples = samples; }

private:
  InterimParams m_params;
  CallCost m_cost;
  std::size_t m_last_start = 0;
  /** The latest call took longer than the interval. */
  bool m_overran = false;
};

} // namespace tessivo::speech_recognizer
