/*
 * Runs transcription end to end on generated models whose output is known. The first tests pass a
 * model path straight to transcribe_file and check segment times, trimming and the empty result.
 * The command tests go through the lookup by name, with CommandEnv pointing the data, home and
 * model variables into a temporary folder. They skip when a real model on the machine could change
 * the result.
 */
#include "model_files.h"
#include "test_support.h"
#include "tiny_model.h"
#include "transcription.h"
#include "whisper_commands.h"

#include <gtest/gtest.h>

namespace tessivo::whisper {
namespace {

using testing::noise;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TinyModelKind;
using testing::TinyModelOptions;
using testing::write_tiny_model;

std::filesystem::path tiny_model(const TempDir& dir, const TinyModelOptions& options = {}) {
  auto path = dir.path() / "ggml-small.bin";
  write_tiny_model(path, options);
  return path;
}

// The end time comes from the model's closing timestamp, not the clip: 1500 steps of 20 ms give
// 30000 ms for 2 s of noise.
TEST(Transcription, SpeakingModelGivesOneTrimmedSegmentPerWindow) {
  TempDir dir;
  auto result = transcribe_file(tiny_model(dir), noise(2.0));
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result.value().size(), 1u);
  EXPECT_EQ(result.value()[0].t0_ms, 0);
  EXPECT_EQ(result.value()[0].t1_ms, 30000);
  EXPECT_EQ(result.value()[0].text, "テスト");
}

// With k = 100 a window ends after 100 * 20 ms = 2 s, which is 200 library units and 2000 ms. The
// 4 s clip therefore gives 0 to 2000 and 2000 to 4000.
TEST(Transcription, SegmentTimesAreLibraryUnitsTimesTen) {
  TempDir dir;
  TinyModelOptions options;
  options.k = 100; // one segment per 2 s
  options.text = " 会議 ";
  auto result = transcribe_file(tiny_model(dir, options), noise(4.0));
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result.value().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(result.value()[i].t0_ms, static_cast<int64_t>(i) * 2000);
    EXPECT_EQ(result.value()[i].t1_ms, static_cast<int64_t>(i + 1) * 2000);
    EXPECT_EQ(result.value()[i].text, "会議");
  }
}

// A run that yields no segment and one whose segments are all dropped as blank must end in the
// same error.
TEST(Transcription, RunsWithoutKeptSegmentsAreEmptyTranscriptions) {
  struct Case {
    const char* what;
    TinyModelOptions options;
    std::vector<float> samples;
  };
  TinyModelOptions mute;
  mute.kind = TinyModelKind::Mute;
  TinyModelOptions blank;
  // Two spaces, because the generator rejects a single one.
  blank.text = "  ";
  TinyModelOptions ideographic_space;
  ideographic_space.text = "\u3000";
  const Case cases[] = {
      {"no segment at all", mute, noise(2.0)},
      {"only blank segments", blank, noise(2.0)},
      {"only ideographic spaces", ideographic_space, noise(2.0)},
      {"too short to decode", TinyModelOptions{}, noise(0.1)},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, since tiny_model always uses the same file name.
    TempDir dir;
    auto result = transcribe_file(tiny_model(dir, c.options), c.samples);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), "Whisper returned empty transcription") << c.what;
  }
}

// One model file serves both calls and both clips last 2 s, so only the sample values can explain
// the different results.
TEST(Transcription, SamplesReachTheModelSoDigitalSilenceGivesNothing) {
  TempDir dir;
  TinyModelOptions gate;
  gate.kind = TinyModelKind::Vad;
  auto model = tiny_model(dir, gate);

  auto silent = transcribe_file(model, std::vector<float>(32000, 0.0f));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), "Whisper returned empty transcription");

  auto audible = transcribe_file(model, noise(2.0));
  ASSERT_TRUE(audible) << audible.error();
  ASSERT_EQ(audible.value().size(), 1u);
  EXPECT_EQ(audible.value()[0].text, "テスト");
}

// dir comes first because the variables below are built from its path. Members are destroyed in
// reverse, so the environment is restored before the folder is removed.
struct CommandEnv {
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", (dir.path() / "xdg").string()};
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv models{MODELS_DIR_ENV, (dir.path() / "extra").string()};

  // Tells whether a real model lies in a folder the variables above do not redirect. The
  // development folder is optional, so it is tested before use.
  bool real_model_nearby(const std::string& file) const {
    auto folders = current_model_folders();
    return std::filesystem::exists(*folders.resource / file) ||
           (folders.dev_fallback && std::filesystem::exists(*folders.dev_fallback / file));
  }
};

TEST(TranscriptionCommand, TranscribesWithTheResolvedModelAndLogsEachStep) {
  CommandEnv env;
  if (env.real_model_nearby("ggml-small.bin")) {
    GTEST_SKIP() << "a real small model would be found first";
  }
  std::filesystem::create_directories(env.dir.path() / "extra");
  write_tiny_model(env.dir.path() / "extra/ggml-small.bin"); // "large" means the small model

  ::testing::internal::CaptureStderr();
  auto result = transcribe_whisper_audio(noise(2.0), "large");
  std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(to_json_value(result.value()).dump(), R"([{"t0Ms":0,"t1Ms":30000,"text":"テスト"}])");
  auto running = log.find("[whisper] running full() on 32000 samples\n");
  auto done = log.find("[whisper] full() done, n_segments=1\n");
  auto kept = log.find("[whisper] segments=1 text=\"テスト\"\n");
  EXPECT_NE(running, std::string::npos) << log;
  EXPECT_NE(done, std::string::npos) << log;
  EXPECT_NE(kept, std::string::npos) << log;
  // Positions are compared to prove the order of the steps, not just that each line is present.
  EXPECT_LT(running, done);
  EXPECT_LT(done, kept);
}

// A usable model is in place, so the error must come from the empty samples. No skip is needed, as
// the expected text does not depend on which model is found.
TEST(TranscriptionCommand, EmptySamplesFailBeforeTheModelIsLookedFor) {
  CommandEnv env;
  std::filesystem::create_directories(env.dir.path() / "extra");
  write_tiny_model(env.dir.path() / "extra/ggml-small.bin");
  auto result = transcribe_whisper_audio({}, "small");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No audio samples provided");
}

// "extra" is not created here, so the models variable names a folder that does not exist, and the
// error is expected to name the path under the data folder. The samples are not empty, which gets
// the call past the check tested above.
TEST(TranscriptionCommand, MissingModelNamesTheUserModelFolder) {
  CommandEnv env;
  if (env.real_model_nearby("ggml-base.bin")) {
    GTEST_SKIP() << "a real base model is installed";
  }
  auto result = transcribe_whisper_audio(noise(1.0), "base");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Whisper model not found: " +
                (env.dir.path() / "xdg/com.tessivo.app/models/ggml-base.bin").string());
}

} // namespace
} // namespace tessivo::whisper
