#include "hallucination.h"
#include "speech_detector.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessivo::speech_recognizer {
namespace {

TEST(Hallucination, DropsWholeInventedPhrasesOnly) {
  struct Case {
    const char* text;
    bool dropped;
  };
  const Case cases[] = {
      {"ご視聴ありがとうございました。", true},
      {"Thank you for watching!!", true},
      {"ありがとうございました…  ", true},
      {"翻訳 山田太郎 字幕。", true},
      {"翻訳：山田 字幕：佐藤", false},
      {"Subtitles by", true},
      {"PLEASE SUBSCRIBE", true},
      {"以上です\u3000", true},
      {"ありがとうございました、では次に", false},
      {"今日は以上です。次回は来週", false},
      {"subtitles by the community", false},
      {"字幕の翻訳", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_hallucination(c.text), c.dropped) << c.text;
  }
}

std::string ascii_upper(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

// Every entry of the list the front end shares, read from the source tree: the embedded copy
// must drop each one whole and keep it inside a sentence.
TEST(Hallucination, DropsEveryEntryOfTheSharedList) {
  std::ifstream in(HALLUCINATION_PHRASES_JSON);
  const auto list = nlohmann::json::parse(in);
  std::string trailers;
  for (const auto& t : list.at("trailers")) {
    trailers += t.get<std::string>();
  }
  ASSERT_FALSE(list.at("phrases").empty());
  for (const auto& entry : list.at("phrases")) {
    const auto phrase = entry.get<std::string>();
    EXPECT_TRUE(is_hallucination(phrase)) << phrase;
    EXPECT_TRUE(is_hallucination(ascii_upper(phrase) + trailers + " \u3000")) << phrase;
    EXPECT_FALSE(is_hallucination(phrase + "、では次に")) << phrase;
    EXPECT_FALSE(is_hallucination("はい" + phrase)) << phrase;
  }
  ASSERT_FALSE(list.at("spans").empty());
  for (const auto& span : list.at("spans")) {
    const auto start = span.at("start").get<std::string>();
    const auto end = span.at("end").get<std::string>();
    EXPECT_TRUE(is_hallucination(start + end + trailers)) << start;
    EXPECT_TRUE(is_hallucination(start + " 山田 " + end)) << start;
    EXPECT_FALSE(is_hallucination(start)) << start;
    EXPECT_FALSE(is_hallucination(end + start)) << start;
  }
}

std::vector<float> block(float amplitude, bool with_dip = false) {
  std::vector<float> out(1600);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool dip = with_dip && i >= 1200;
    out[i] = (i % 2 ? 1.0f : -1.0f) * (dip ? 0.01f : amplitude);
  }
  return out;
}

TEST(SpeechDetector, JudgesBlocksAgainstTheRoomsBackground) {
  SpeechDetector detector;
  // Digital silence: the fixed minimum decides.
  EXPECT_FALSE(detector.loud(block(0.0f)));
  EXPECT_FALSE(detector.loud(block(0.0001f)));
  EXPECT_TRUE(detector.loud(block(0.0002f)));

  // A steady fan at 0.01 becomes the background within 3 s; a voice over it is speech.
  for (int i = 0; i < 31; ++i) {
    detector.loud(block(0.01f));
  }
  EXPECT_FALSE(detector.loud(block(0.01f)));
  EXPECT_FALSE(detector.loud(block(0.025f)));
  EXPECT_TRUE(detector.loud(block(0.05f)));
  // Ten seconds of speech with dips between syllables do not become the background.
  for (int i = 0; i < 100; ++i) {
    detector.loud(block(0.05f, i % 3 == 0));
  }
  EXPECT_TRUE(detector.loud(block(0.05f)));
  // A hum that never dips does, after 3 s.
  for (int i = 0; i < 31; ++i) {
    detector.loud(block(0.05f));
  }
  EXPECT_FALSE(detector.loud(block(0.05f)));
}

} // namespace
} // namespace tessivo::speech_recognizer
