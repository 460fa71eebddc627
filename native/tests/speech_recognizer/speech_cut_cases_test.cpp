// The recognizer's cut on the page's frame table (frontend/speech/speechCutCases.json), with the
// page's tuning values: where the page's whisper capture starts and ends speech, so does it.
#include "recognizer_tuning.h"
#include "streaming_recognizer.h"
#include "utterance_cutter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace tessivo::speech_recognizer {
namespace {

nlohmann::json cases_table() {
  std::ifstream in(SPEECH_CUT_CASES_JSON);
  return nlohmann::json::parse(in);
}

/** One page frame at `level`, as root-mean-square: alternating signs of that amplitude. */
std::vector<float> frame(float level) {
  std::vector<float> out(PAGE_FRAME_SAMPLES);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = i % 2 ? level : -level;
  }
  return out;
}

TEST(SpeechCutCases, CutsThePagesFrameTableAsThePageDoes) {
  const auto table = cases_table();
  const auto loud = table.at("loudLevel").get<float>();
  ASSERT_FALSE(table.at("cases").empty());
  for (const auto& c : table.at("cases")) {
    const auto name = c.at("name").get<std::string>();
    auto tuning = default_tuning();
    if (c.contains("tuning")) {
      tuning.update(c.at("tuning"));
    }
    UtteranceCutter cutter(cutter_params(tuned_params({}, tuning)));
    std::vector<int> starts;
    std::vector<int> ends;
    const auto frames = c.at("frames").get<std::string>();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto cut = cutter.take_block(frame(frames[i] == 'L' ? loud : 0.0f));
      if (cut == Cut::Started) {
        starts.push_back(static_cast<int>(i));
      } else if (cut == Cut::Ended) {
        ends.push_back(static_cast<int>(i));
      }
    }
    EXPECT_EQ(starts, c.at("starts").get<std::vector<int>>()) << name;
    EXPECT_EQ(ends, c.at("ends").get<std::vector<int>>()) << name;
  }
}

} // namespace
} // namespace tessivo::speech_recognizer
