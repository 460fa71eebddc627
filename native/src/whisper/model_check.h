// Whether a model file is whole: its layout read through to the end without loading any weights.
#pragma once

#include <filesystem>

namespace tessivo::whisper {

/** True when the file is a whisper.cpp model whose header, vocabulary and every tensor's data
 *  fit in it and end exactly at its end. A download cut short or a foreign file gives false. */
bool model_file_complete(const std::filesystem::path& path);

} // namespace tessivo::whisper
