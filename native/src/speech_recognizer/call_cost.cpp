#include "call_cost.h"

#include <algorithm>

namespace tessivo::speech_recognizer {

namespace {

/** Lengths closer than this (0.5 s) give no usable slope: the times' own noise would dominate. */
constexpr std::size_t MIN_SPREAD_SAMPLES = 8000;

std::size_t spread(std::size_t a, std::size_t b) {
  return a > b ? a - b : b - a;
}

} // namespace

void CallCost::observe(std::size_t samples, double seconds) {
  if (samples == 0 || seconds < 0) {
    return;
  }
  if (m_latest.samples != 0 && spread(m_latest.samples, samples) >= MIN_SPREAD_SAMPLES) {
    m_other = m_latest;
  }
  m_latest = {samples, seconds};
}

double CallCost::expected(std::size_t samples) const {
  if (m_latest.samples == 0) {
    return 0;
  }
  const double n = static_cast<double>(samples);
  const double latest_n = static_cast<double>(m_latest.samples);
  if (m_other.samples == 0 || spread(m_other.samples, m_latest.samples) < MIN_SPREAD_SAMPLES) {
    // One length known: as fast per sample as that call.
    return m_latest.seconds * n / latest_n;
  }
  const double per_sample = std::max(0.0, (m_latest.seconds - m_other.seconds) /
                                              (latest_n - static_cast<double>(m_other.samples)));
  const double fixed = std::max(0.0, m_latest.seconds - per_sample * latest_n);
  return fixed + per_sample * n;
}

} // namespace tessivo::speech_recognizer
