// Times the project's own whisper call on samples read from a file (raw little-endian float32,
// 16 kHz mono), so the benchmark can set a transcription through the page beside the call alone.
// Usage: transcribe_samples_timing MODEL SAMPLES_FILE [RUNS]   (the model is found as the
// application finds it: TESSIVO_WHISPER_MODELS_DIR names its folder). Prints the median in ms.
#include "whisper_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MODEL SAMPLES_FILE [RUNS]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy(bytes.begin(), bytes.begin() + static_cast<long>(samples.size() * sizeof(float)),
            reinterpret_cast<char*>(samples.data()));
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto result = tessivo::whisper::transcribe_whisper_audio(samples, argv[1]);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("%.1f\n", times[times.size() / 2]);
  return 0;
}
