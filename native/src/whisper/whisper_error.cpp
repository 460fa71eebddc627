/*
 * Builds the speech module's errors in two layers. The functions returning a string describe a
 * cause, and those returning an Error put a fixed prefix before it. A run that ends with code 7
 * thus reads "Whisper transcription failed: Failed to run the encoder."
 */
#include "whisper_error.h"

namespace tessivo::whisper::errors {

Error model_not_found(const std::filesystem::path& path) {
  // The kind lets callers recognise this case without comparing text.
  return make_error(ErrorKind::model_not_found, "Whisper model not found: " + path.string());
}

Error model_load(const std::filesystem::path& path, const std::string& failure) {
  return make_error("Failed to load Whisper model (" + path.string() + "): " + failure);
}

Error state_create(const std::string& failure) {
  return make_error("Failed to create Whisper state: " + failure);
}

Error transcription(const std::string& failure) {
  return make_error("Whisper transcription failed: " + failure);
}

Error segment_read(std::size_t index, const std::string& failure) {
  return make_error("Failed to read segment " + std::to_string(index) + ": " + failure);
}

Error no_samples() {
  return make_error("No audio samples provided");
}

Error empty_transcription() {
  return make_error(ErrorKind::empty_transcription, "Whisper returned empty transcription");
}

Error download(const std::string& message) {
  return make_error("Download failed: " + message);
}

Error io(const std::string& message) {
  return make_error("IO error: " + message);
}

std::string generic_failure(int code) {
  return "Generic whisper error. Varies depending on the function. Error code: " +
         std::to_string(code);
}

std::string full_run_failure(int code) {
  // Only these codes have a text of their own; any other, such as 5, falls through to the generic
  // text with the number at its end.
  switch (code) {
  case -1:
    return "Failed to calculate the spectrogram for some reason.";
  case 7:
    return "Failed to run the encoder.";
  case 8:
    return "Failed to run the decoder.";
  default:
    return generic_failure(code);
  }
}

std::string damaged_file(const std::string& fault) {
  // Meant to be passed to model_load, which puts the model's path in front.
  return "the model file is damaged (" + fault + ")";
}

} // namespace tessivo::whisper::errors
