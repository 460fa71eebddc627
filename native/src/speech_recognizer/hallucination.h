// Phrases a whisper model invents on silence or noise; a result that is only one of them is
// not speech. The list is the front end's (frontend/speech/hallucinationPhrases.json).
#pragma once

#include <string_view>

namespace tessivo::speech_recognizer {

/** The whole text, ignoring ASCII case: one of the known phrases followed only by "。", "、",
 *  "!", "…" and white space. */
bool is_hallucination(std::string_view text);

} // namespace tessivo::speech_recognizer
