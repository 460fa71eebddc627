// Writes a tiny generated whisper model file for tests outside this folder (the end-to-end
// suite): write_tiny_model PATH [TEXT]. Its speech is TEXT in one segment per 30 s window;
// with TEXT "--mute" it never hears a word.
#include "tiny_model.h"

#include <cstdio>
#include <exception>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: write_tiny_model PATH [TEXT | --mute]\n");
    return 2;
  }
  tessivo::whisper::testing::TinyModelOptions options;
  if (argc > 2 && std::string_view(argv[2]) == "--mute") {
    options.kind = tessivo::whisper::testing::TinyModelKind::Mute;
  } else if (argc > 2) {
    options.text = argv[2];
  }
  try {
    tessivo::whisper::testing::write_tiny_model(argv[1], options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_tiny_model: %s\n", e.what());
    return 1;
  }
  return 0;
}
