#include "pipe_feed.h"

#include <gtest/gtest.h>
#include <tessivo/line_reader.h>
#include <vector>

namespace tessivo::io {
namespace {

std::vector<std::string> lines_of(const std::string& bytes, size_t piece) {
  testing::PipeFeed feed(bytes, piece);
  std::vector<std::string> lines;
  for_each_line(feed.read_end(), [&](std::string line) { lines.push_back(std::move(line)); });
  return lines;
}

TEST(LineReader, SplitsLinesWhateverPiecesTheyArriveIn) {
  const std::string long_line(20000, 'x'); // spans several reads
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}}, // an empty line is a line; so is a last one without a feed
      {"a\r\n", {"a\r"}},         // only the line feed is removed
      {long_line + "\n" + long_line + "\nend", {long_line, long_line, "end"}},
      {"\n\n", {"", ""}},
  };
  for (const auto& c : cases) {
    for (size_t piece : {1u, 3u, 8192u, 100000u}) {
      EXPECT_EQ(lines_of(c.bytes, piece), c.lines) << "piece " << piece;
    }
  }
}

} // namespace
} // namespace tessivo::io
