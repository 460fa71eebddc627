/*
 * Lets an interim run once the interval has passed and the model should finish within the quiet
 * that ends an utterance. moved_on must come before due for the same position, since it moves the
 * start forward and thereby makes due refuse.
 */
#include "interim_policy.h"

#include <algorithm>

namespace tessivo::speech_recognizer {

void InterimPolicy::utterance_started(std::size_t position, std::size_t preroll) {
  m_last_start = position > preroll ? position - preroll : 0;
}

void InterimPolicy::call_ended(std::size_t samples, double seconds, bool completed) {
  if (completed) {
    m_cost.observe(samples, seconds);
  }
  m_overran = seconds * 16000.0 > static_cast<double>(m_params.interval_samples);
}

void InterimPolicy::moved_on(std::size_t position) {
  if (m_overran && position >= m_last_start + m_params.interval_samples) {
    m_last_start = position;
    m_overran = false;
  }
}

bool InterimPolicy::due(const InterimMoment& now) const {
  if (!m_params.enabled || !now.in_speech || now.pausing || now.finals_waiting ||
      now.utterance_samples < m_params.min_samples ||
      now.position < m_last_start + m_params.interval_samples) {
    return false;
  }
  // An expected 0.5 s is 8000 samples, which must fit in the quiet; before a completed call the
  // expectation is 0 and passes.
  return m_cost.expected(now.utterance_samples) * 16000.0 <=
         static_cast<double>(now.quiet_that_ends);
}

} // namespace tessivo::speech_recognizer
