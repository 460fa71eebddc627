#include "test_support.h"
#include "tiny_model.h"
#include "transcription.h"
#include "whisper_commands.h"

#include <gtest/gtest.h>

namespace tessivo::whisper {
namespace {

using testing::noise;
using testing::TempDir;
using testing::TinyModelKind;
using testing::TinyModelOptions;
using testing::write_file;
using testing::write_tiny_model;

std::filesystem::path tiny_model(const TempDir& dir, const TinyModelOptions& options = {}) {
  auto path = dir.path() / "ggml-small.bin";
  write_tiny_model(path, options);
  return path;
}

TEST(Transcription, SpeakingModelGivesOneTrimmedSegmentPerWindow) {
  TempDir dir;
  auto result = transcribe_file(tiny_model(dir), noise(2.0));
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result.value().size(), 1u);
  EXPECT_EQ(result.value()[0].t0_ms, 0);
  EXPECT_EQ(result.value()[0].t1_ms, 30000);
  EXPECT_EQ(result.value()[0].text, "テスト");
}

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
} // namespace
} // namespace tessivo::whisper
