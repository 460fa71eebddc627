// What every whisper.cpp run here shares: the model's context parameters, the run parameters
// and reading the kept segments back.
#pragma once

#include "segment.h"

#include <atomic>
#include <tessivo/result.h>
#include <vector>
#include <whisper.h>

namespace tessivo::whisper {

/** CPU context parameters (the build has no GPU back end), no token timestamps; flash
 *  attention as asked. */
whisper_context_params model_context_params(bool flash_attention = false);

/** Greedy recognition in `language` with no printing, on at most transcription_threads()
 *  threads; stops early once `cancel` (when given) turns true. `language` must outlive the run. */
whisper_full_params run_params(const char* language, const std::atomic<bool>* cancel);

/** The segments of the last run on `state` that make_segment keeps, in the library's order; a
 *  SegmentRead error for a segment without text, EmptyTranscription when none is kept. */
Result<std::vector<WhisperSegment>> kept_segments(whisper_state* state);

} // namespace tessivo::whisper
