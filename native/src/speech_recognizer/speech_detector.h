// Tells speech from silence by loudness, block by block, against the room's background: the
// quietest 20 ms of the last 3 s. Speech always has short dips between syllables, so the
// background stays low while someone talks, and a steady fan or hum becomes the background.
// Before the first 3 s have been heard only the fixed minimum counts.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tessivo::speech_recognizer {

struct DetectorParams {
  /** Blocks at or above this root-mean-square level may be speech, whatever the background. */
  float min_level = 0.00012f;
  /** Speech is this many times louder than the background. */
  float floor_factor = 3.0f;
  /** The background is measured over pieces of this many samples (20 ms)... */
  std::size_t piece_samples = 320;
  /** ...as the quietest of the last this many pieces (3 s). */
  std::size_t floor_pieces = 150;
};

float rms_level(std::span<const float> samples);

class SpeechDetector {
public:
  explicit SpeechDetector(DetectorParams params = {}) : m_params(params) {}

  /** Looks at one block; true when it counts as loud. */
  bool loud(std::span<const float> block);
  /** The level a block must reach now. */
  float threshold() const;
  void set_min_level(float level) { m_params.min_level = level; }

private:
  DetectorParams m_params;
  std::vector<float> m_pieces; // ring of piece levels
  std::size_t m_next = 0;
};

} // namespace tessivo::speech_recognizer
