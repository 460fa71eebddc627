// How the recognizer runs whisper for one utterance: sized to its audio, on the cores the window
// does not need.
#pragma once

#include "loaded_model.h"

#include <cstddef>

namespace tessivo::speech_recognizer {

/** Encoder frames beyond the audio's own (2.56 s at 50 frames a second), and the fewest a run gets:
 *  with less room around the speech whisper's decoder tends not to stop. */
inline constexpr int AUDIO_CTX_MARGIN = 128;
inline constexpr int AUDIO_CTX_MIN = 256;
/** Tokens a run may write: a fixed allowance plus so many per second of audio, far above what
 *  speech needs, so only a run that repeats itself is ended. */
inline constexpr int TOKENS_BASE = 16;
inline constexpr int TOKENS_PER_SECOND = 30;

/** Threads for the recognizer's runs out of `available` cores: one is left to the window, and
 *  never fewer than 1 nor more than 8. On two cores both are used: one thread cannot keep up
 *  there, and the runs are batch-scheduled, so the window's thread still gets a core at once. */
unsigned recognizer_threads(unsigned available);

/** The run for `samples` (16 kHz) of one utterance on a model whose whole 30 s window is
 *  `model_audio_ctx` frames: the encoder sees the audio and its margin, not the whole window. */
whisper::RunShape call_shape(std::size_t samples, int model_audio_ctx, unsigned threads);

} // namespace tessivo::speech_recognizer
