// How long the model takes for an amount of audio, learnt from the session's latest calls: a fixed
// part and a part that grows with the audio (whisper's context is sized to the utterance).
#pragma once

#include <cstddef>

namespace tessivo::speech_recognizer {

class CallCost {
public:
  /** A call over `samples` that completed in `seconds`. */
  void observe(std::size_t samples, double seconds);
  /** The expected time for `samples`; 0 before any call. */
  double expected(std::size_t samples) const;

private:
  struct Call {
    std::size_t samples = 0;
    double seconds = 0;
  };
  Call m_latest;
  /** The latest call whose length differs enough from `m_latest` to tell the two parts apart. */
  Call m_other;
};

} // namespace tessivo::speech_recognizer
