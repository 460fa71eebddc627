// Transcription time per second of audio: the tiny generated model, and every real model file
// found in the development models folder or in TESSIVO_WHISPER_MODELS_DIR.
#include "model_files.h"
#include "test_support.h"
#include "tiny_model.h"
#include "transcription.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tessivo::whisper;

// Prints the median time for each clip length. Samples are made outside the timed part, while
// loading the model is inside it. The first real error ends this model's runs.
void bench(const std::filesystem::path& model, const char* label, int runs) {
  for (double seconds : {2.0, 10.0, 30.0}) {
    auto samples = testing::noise(seconds);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      auto start = std::chrono::steady_clock::now();
      auto result = transcribe_file(model, samples);
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      // An empty transcription still counts as a run, since a model may find no speech in noise.
      if (!result && result.error() != "Whisper returned empty transcription") {
        std::printf("%s: %s\n", label, result.error().c_str());
        return;
      }
    }
    std::sort(times.begin(), times.end());
    // Five runs give the third fastest time; a single run gives that run's own time.
    double median = times[times.size() / 2];
    std::printf(
        "%-18s %4.0f s audio: median %8.1f ms per call (load + run), %7.1f ms per audio second\n",
        label, seconds, median, median / seconds);
  }
}

} // namespace

int main() {
  std::printf("threads: %u\n", transcription_threads());
  // Keeps the generated model on disk until main returns, so it must be declared before the bench
  // call.
  testing::TempDir dir;
  auto tiny = dir.path() / "ggml-small.bin";
  testing::write_tiny_model(tiny);
  bench(tiny, "tiny generated", 5);

  std::vector<std::filesystem::path> folders;
  for (const auto& folder :
       {current_model_folders().dev_fallback, current_model_folders().env_dir}) {
    // Either folder may be unset, and one that is set need not contain any of the models.
    if (folder) {
      folders.push_back(*folder);
    }
  }
  for (const auto& folder : folders) {
    for (const char* file : {"ggml-base.bin", "ggml-small.bin", "ggml-medium.bin"}) {
      if (std::filesystem::exists(folder / file)) {
        bench(folder / file, file, 1);
      }
    }
  }
  return 0;
}
