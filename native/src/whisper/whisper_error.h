// The failures of the speech module, each with its fixed English text. They cross the command
// boundary as that text; a missing model and an empty run also carry their kind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <tessivo/result.h>

namespace tessivo::whisper::errors {

Error model_not_found(const std::filesystem::path& path);
Error model_load(const std::filesystem::path& path, const std::string& failure);
Error state_create(const std::string& failure);
Error transcription(const std::string& failure);
Error segment_read(std::size_t index, const std::string& failure);
Error no_samples();
Error empty_transcription();
Error download(const std::string& message);
Error io(const std::string& message);

/** Descriptions of whisper.cpp failures, as put into the texts above. */
inline constexpr const char* CONTEXT_FAILURE = "Failed to create a new whisper context.";
inline constexpr const char* NULL_POINTER_FAILURE = "Whisper returned a null pointer.";
std::string full_run_failure(int code);
/** A model file refused before the library saw it: "the model file is damaged ({fault})". */
std::string damaged_file(const std::string& fault);
std::string generic_failure(int code);

} // namespace tessivo::whisper::errors
