#include "interim_policy.h"
#include "utterance_cutter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tessivo::speech_recognizer {
namespace {

constexpr std::size_t BLOCK = 100;

/** Blocks of 100 samples written as letters: 'L' a loud syllable (0.1), 's' a soft one
 *  (0.003), 'H' a hum at the loud level, '.' silence. A syllable is followed by a short dip within
 * its block, as speech is. */
std::vector<float> blocks(const std::string& pattern) {
  std::vector<float> out;
  for (const char c : pattern) {
    const float level = c == 'L' || c == 'H' ? 0.1f : c == 's' ? 0.003f : 0.0f;
    const bool dips = c != 'H';
    for (std::size_t i = 0; i < BLOCK; ++i) {
      out.push_back(dips && i >= BLOCK / 2 ? 0.0f : i % 2 ? level : -level);
    }
  }
  return out;
}

CutterParams small_blocks() {
  CutterParams p;
  p.block_samples = BLOCK;
  p.preroll_samples = BLOCK; // one block from before the loud run
  p.max_utterance_samples = 20 * BLOCK;
  p.thresholds = {3, 2 * BLOCK, 0.001f};
  p.detector.piece_samples = BLOCK / 2;
  p.detector.floor_pieces = 8;
  return p;
}

/** The cuts as letters, one per block: '-' nothing, 'S' started, 'E' ended; and the length in
 *  blocks of every ended utterance. */
std::string cuts_of(UtteranceCutter& cutter, const std::string& pattern,
                    std::vector<std::size_t>& lengths) {
  std::string out;
  const auto audio = blocks(pattern);
  for (std::size_t at = 0; at < audio.size(); at += BLOCK) {
    const Cut cut = cutter.take_block(std::span<const float>(audio).subspan(at, BLOCK));
    out += cut == Cut::Started ? 'S' : cut == Cut::Ended ? 'E' : '-';
    if (cut == Cut::Ended) {
      lengths.push_back(cutter.take_ended().size() / BLOCK);
    }
  }
  return out;
}

TEST(UtteranceCutter, CutsFramesIntoUtterances) {
  struct Case {
    const char* frames;
    const char* cuts;
    std::vector<std::size_t> lengths;
  };
  const Case cases[] = {
      // Three loud blocks start it (with one block from before), two quiet ones end it.
      {"....LLL..", "------S-E", {6}},
      {"....LL.LL..", "-----------", {}},    // two, a dip, two: never confirmed
      {"....LLLL.L..", "------S----E", {9}}, // one quiet block is only a pause
      // Speech from the very first block: before the room is known it is speech.
      {"LLLLL..", "--S---E", {7}},
      // The 30 s cap (here 20 blocks) cuts a long utterance; the rest is the next one.
      {"....LLLLLLLLLLLLLLLLLLLLLLLL..", "------S---------------E--S---E", {20, 7}},
      // A hum that never dips becomes the background once the room is known.
      {"HHHHHHHHHH", "--S-E-----", {5}},
  };
  for (const auto& c : cases) {
    UtteranceCutter cutter(small_blocks());
    std::vector<std::size_t> lengths;
    EXPECT_EQ(cuts_of(cutter, c.frames, lengths), c.cuts) << c.frames;
    EXPECT_EQ(lengths, c.lengths) << c.frames;
  }
}

TEST(UtteranceCutter, FinishHandsOutTheSpeechInProgressWithItsLastSamples) {
  UtteranceCutter cutter(small_blocks());
  auto audio = blocks("....LLLL");
  audio.resize(audio.size() + 40, 0.1f); // less than a block
  EXPECT_EQ(cutter.feed(audio), (std::vector<Cut>{Cut::Started}));
  const auto last = cutter.finish();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->size(), 5 * BLOCK + 40);
  EXPECT_FALSE(cutter.finish().has_value()) << "nothing left";
}

TEST(UtteranceCutter, NewThresholdsActFromTheNextBlock) {
  UtteranceCutter cutter(small_blocks());
  std::vector<std::size_t> lengths;
  EXPECT_EQ(cuts_of(cutter, "....sss..", lengths), "------S-E") << "soft but over 0.001";
  cutter.set_thresholds({3, 2 * BLOCK, 0.005f});
  EXPECT_EQ(cuts_of(cutter, "sss..", lengths), "-----") << "no longer over the threshold";
  cutter.set_thresholds({2, 4 * BLOCK, 0.001f});
  EXPECT_EQ(cuts_of(cutter, "ss....", lengths), "-S---E") << "two blocks start, four end it";
}

TEST(InterimPolicy, OneRuleForWhenAnInterimGivesWay) {
  InterimParams params{true, 1000, 500};
  InterimMoment speaking{true, false, false, 4000, 5000, 3200};
  struct Case {
    const char* what;
    InterimMoment moment;
    double seconds_per_sample; // the model's pace from its latest call over 4,000 samples
    bool due;
  };
  auto with = [&](auto change) {
    InterimMoment m = speaking;
    change(m);
    return m;
  };
  const Case cases[] = {
      {"speaking, the model fast enough", speaking, 0.00001, true},
      {"not in speech", with([](auto& m) { m.in_speech = false; }), 0.00001, false},
      {"the speaker pauses", with([](auto& m) { m.pausing = true; }), 0.00001, false},
      {"a final waits", with([](auto& m) { m.finals_waiting = true; }), 0.00001, false},
      {"too little audio", with([](auto& m) { m.utterance_samples = 400; }), 0.00001, false},
      {"too soon after the last", with([](auto& m) { m.position = 4400; }), 0.00001, false},
      // 4000 samples at this pace take 0.2 s = 3200 samples: just done within the quiet.
      {"done just as the quiet ends", speaking, 0.2 / 4000, true},
      {"would outlast the quiet", speaking, 0.21 / 4000, false},
  };
  for (const auto& c : cases) {
    InterimPolicy policy(params);
    policy.interim_started(3500);
    policy.call_ended(4000, 4000 * c.seconds_per_sample, true);
    EXPECT_EQ(policy.due(c.moment), c.due) << c.what;
  }
  // A call longer than the interval: the next interim that falls due gives way once.
  InterimPolicy policy(params);
  policy.interim_started(3500);
  policy.call_ended(4000, 0.1, true); // 1,600 samples of time > 1,000
  policy.moved_on(4600);
  EXPECT_FALSE(policy.due(with([](auto& m) { m.position = 4600; })));
  policy.moved_on(5600);
  EXPECT_TRUE(policy.due(with([](auto& m) { m.position = 5600; })));
}

} // namespace
} // namespace tessivo::speech_recognizer
