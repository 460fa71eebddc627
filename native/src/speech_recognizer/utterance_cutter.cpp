/*
 * Gathers incoming samples until they fill a block, then has the detector judge each block.
 * Outside speech, blocks pass through a short queue, and enough loud ones in a row turn that queue
 * into the start of an utterance. From then on blocks are appended until quiet or the length cap
 * moves the audio to m_ended, where the caller collects it.
 */
#include "utterance_cutter.h"

namespace tessivo::speech_recognizer {

UtteranceCutter::UtteranceCutter(CutterParams params)
    : m_params(params), m_detector(params.detector) {
  // The thresholds carry their own minimum level, which replaces the one in params.detector.
  set_thresholds(params.thresholds);
}

void UtteranceCutter::set_thresholds(const CutThresholds& thresholds) {
  m_params.thresholds = thresholds;
  m_params.detector.min_level = thresholds.min_level;
  m_detector.set_min_level(thresholds.min_level);
}

std::size_t UtteranceCutter::quiet_that_ends() const {
  const std::size_t block = m_params.block_samples;
  // Rounds up, since silence grows by whole blocks: 11200 samples with blocks of 4096 take 3
  // blocks, so 12288.
  return (m_params.thresholds.silence_samples + block - 1) / block * block;
}

Cut UtteranceCutter::take_block(std::span<const float> block) {
  m_position += block.size();
  // Judged during speech too, so the detector's background keeps following the room.
  const bool loud = m_detector.loud(block);
  if (!m_in_speech) {
    m_preroll.emplace_back(block.begin(), block.end());
    // The queue also holds the confirming blocks, so the pre-roll comes on top of them: 3 + 4800 /
    // 1600 = 6 blocks.
    const std::size_t keep_blocks =
        m_params.thresholds.confirm_blocks + m_params.preroll_samples / m_params.block_samples;
    while (m_preroll.size() > keep_blocks) {
      m_preroll.pop_front();
    }
    // One quiet block starts the count again.
    m_loud_run = loud ? m_loud_run + 1 : 0;
    if (m_loud_run >= m_params.thresholds.confirm_blocks) {
      start_utterance();
      return Cut::Started;
    }
    return Cut::None;
  }
  m_utterance.insert(m_utterance.end(), block.begin(), block.end());
  m_silence = loud ? 0 : m_silence + block.size();
  if (m_silence >= m_params.thresholds.silence_samples ||
      m_utterance.size() >= m_params.max_utterance_samples) {
    end_utterance();
    return Cut::Ended;
  }
  return Cut::None;
}

std::vector<Cut> UtteranceCutter::feed(std::span<const float> samples) {
  std::vector<Cut> cuts;
  m_partial.insert(m_partial.end(), samples.begin(), samples.end());
  const std::size_t block = m_params.block_samples;
  std::size_t used = 0;
  while (m_partial.size() - used >= block) {
    const Cut cut = take_block(std::span<const float>(m_partial).subspan(used, block));
    if (cut != Cut::None) {
      cuts.push_back(cut);
    }
    used += block;
  }
  m_partial.erase(m_partial.begin(), m_partial.begin() + static_cast<std::ptrdiff_t>(used));
  return cuts;
}

std::optional<std::vector<float>> UtteranceCutter::finish() {
  std::optional<std::vector<float>> last;
  if (m_in_speech) {
    // The last few samples that do not fill a block still belong to the speech.
    m_utterance.insert(m_utterance.end(), m_partial.begin(), m_partial.end());
    end_utterance();
    last = take_ended();
  }
  m_partial.clear();
  return last;
}

std::vector<float> UtteranceCutter::take_ended() {
  return std::move(m_ended);
}

void UtteranceCutter::start_utterance() {
  m_in_speech = true;
  m_utterance.clear();
  for (const auto& block : m_preroll) {
    m_utterance.insert(m_utterance.end(), block.begin(), block.end());
  }
  m_preroll.clear();
  m_silence = 0;
}

void UtteranceCutter::end_utterance() {
  m_ended = std::move(m_utterance);
  // A moved-from vector has no promised content, so it is cleared for in-between readers of
  // utterance().
  m_utterance.clear();
  m_in_speech = false;
  m_loud_run = 0;
  m_silence = 0;
}

} // namespace tessivo::speech_recognizer
