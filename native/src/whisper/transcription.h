// Running whisper.cpp over 16 kHz mono samples.
#pragma once

#include "segment.h"

#include <filesystem>
#include <tessivo/result.h>
#include <vector>

namespace tessivo::whisper {

/** Most threads a run may use. */
inline constexpr unsigned MAX_THREADS = 8;

/** The processors this process may run on (its affinity); 0 when unknown. */
unsigned available_processors();

/** The smaller of available_processors() and MAX_THREADS; 0 when unknown. */
unsigned transcription_threads();

/** Keeps only whisper.cpp's warnings and errors on standard error from now on (process-wide;
 *  transcribe_file calls it). */
void quiet_library_log_once();

/** Loads the model file, runs greedy Japanese recognition over samples and frees everything
 *  again, on a thread of its own at background priority (the caller's stays as it is). The kept
 *  segments in the library's order, or a WhisperError text. */
Result<std::vector<WhisperSegment>> transcribe_file(const std::filesystem::path& model_path,
                                                    const std::vector<float>& samples);

} // namespace tessivo::whisper
