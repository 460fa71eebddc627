// Whether a model file is sound before whisper.cpp sees it: the library trusts its header (a
// wrong one aborts, crashes, hangs or asks for all memory), so its layout is read through to
// the end here without loading any weights.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessivo::whisper {

/** Nothing when the file is a whisper.cpp model of a known shape whose vocabulary and every
 *  expected tensor lie whole in it and end exactly at its end; otherwise what is wrong, in
 *  English (a download cut short, a foreign file, a damaged header). */
std::optional<std::string> model_file_fault(const std::filesystem::path& path);

} // namespace tessivo::whisper
