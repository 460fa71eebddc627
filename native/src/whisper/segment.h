// One transcribed segment and how the library's raw segment text becomes one.
#pragma once

#include "utf8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivo::whisper {

/** One transcribed segment; times in milliseconds from the start of the samples. */
struct WhisperSegment {
  int64_t t0_ms;
  int64_t t1_ms;
  std::string text;
};

using tessivo::utf8_lossy;

/** The text without Unicode white space (including U+3000) at either end. */
std::string_view trim_white_space(std::string_view text);

/** A segment from the library's times (10 ms units) and raw text; nullopt when the text is blank.
 */
std::optional<WhisperSegment> make_segment(int64_t t0, int64_t t1, std::string_view raw_text);

} // namespace tessivo::whisper
