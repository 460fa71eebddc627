// Generates tiny whisper.cpp model files (legacy ggml layout, multilingual vocabulary) whose
// output is known in advance: "speak" always yields one segment of a chosen text per window of
// K timestamp steps, "mute" never yields a segment, "vad" is mute for digital silence and
// speak for any audible clip.
#pragma once

#include <filesystem>
#include <string>

namespace tessivo::whisper::testing {

enum class TinyModelKind { Speak, Mute, Vad };

struct TinyModelOptions {
  TinyModelKind kind = TinyModelKind::Speak;
  std::string text = "テスト"; // what the speak model says; must not be exactly " "
  int k = 1500;                // closing timestamp index: one segment per K x 20 ms (51..1500)
  unsigned seed = 1;
  /** The shape: the defaults are tiny; the real models' dimensions give their real compute. */
  int n_state = 8;
  int n_head = 2;
  int n_layer = 1; // encoder and decoder blocks each; 2 reads as a distilled model
  int n_audio_ctx = 300;
  int n_text_ctx = 32;
};

/** The dimensions of a real model by name ("base", "small"), speaking `text`. */
TinyModelOptions real_size_model(const std::string& name, const std::string& text = "テスト");

std::string tiny_model_bytes(const TinyModelOptions& options);
void write_tiny_model(const std::filesystem::path& path, const TinyModelOptions& options = {});

} // namespace tessivo::whisper::testing
