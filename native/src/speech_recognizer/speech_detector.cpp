#include "speech_detector.h"

#include <algorithm>
#include <cmath>

namespace tessivo::speech_recognizer {

float rms_level(std::span<const float> samples) {
  if (samples.empty()) {
    return 0.0f;
  }
  double sum = 0.0;
  for (float s : samples) {
    sum += static_cast<double>(s) * s;
  }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

float SpeechDetector::threshold() const {
  // Until the room has been heard for a whole window its background is not known: what comes
  // first may be speech already under way, and its quietest piece is no background.
  const float floor = m_pieces.size() < m_params.floor_pieces
                          ? 0.0f
                          : *std::min_element(m_pieces.begin(), m_pieces.end());
  return std::max(m_params.min_level, floor * m_params.floor_factor);
}

bool SpeechDetector::loud(std::span<const float> block) {
  for (std::size_t at = 0; at < block.size(); at += m_params.piece_samples) {
    const float level =
        rms_level(block.subspan(at, std::min(m_params.piece_samples, block.size() - at)));
    if (m_pieces.size() < m_params.floor_pieces) {
      m_pieces.push_back(level);
    } else {
      m_pieces[m_next] = level;
      m_next = (m_next + 1) % m_pieces.size();
    }
  }
  return rms_level(block) >= threshold();
}

} // namespace tessivo::speech_recognizer
