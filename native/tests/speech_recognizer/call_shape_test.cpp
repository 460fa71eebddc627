#include "call_shape.h"

#include <gtest/gtest.h>

namespace tessivo::speech_recognizer {
namespace {

TEST(CallShape, TheEncoderSeesTheAudioWithItsMarginAndTheTextIsCappedByItsLength) {
  struct Case {
    double seconds;
    int model_ctx;
    int audio_ctx; // 0: the whole window
    int max_tokens;
  };
  const Case cases[] = {
      {1.0, 1500, 256, 46},  // the floor
      {4.0, 1500, 328, 136}, // 200 frames of audio and the margin
      {27.5, 1500, 0, 841},  // more than the window holds: the whole window
      {30.0, 1500, 0, 916},
      {4.0, 300, 66, 136}, // a model with a shorter window: the same share of it
  };
  for (const auto& c : cases) {
    const auto shape = call_shape(static_cast<std::size_t>(c.seconds * 16000), c.model_ctx, 3);
    EXPECT_EQ(shape.audio_ctx, c.audio_ctx) << c.seconds << " s on " << c.model_ctx;
    EXPECT_EQ(shape.max_tokens, c.max_tokens) << c.seconds << " s";
    EXPECT_EQ(shape.threads, 3u);
  }
}

TEST(CallShape, OneCoreIsLeftToTheWindowFromThreeCoresOn) {
  EXPECT_EQ(recognizer_threads(0), 1u);
  EXPECT_EQ(recognizer_threads(1), 1u);
  EXPECT_EQ(recognizer_threads(2), 2u);
  EXPECT_EQ(recognizer_threads(3), 2u);
  EXPECT_EQ(recognizer_threads(4), 3u);
  EXPECT_EQ(recognizer_threads(8), 7u);
  EXPECT_EQ(recognizer_threads(32), 8u);
}

} // namespace
} // namespace tessivo::speech_recognizer
