// Time to split one long line arriving through a pipe in 64 KiB pieces, at 4 MiB and at 32 MiB.
// Linear reading takes about 8 times as long for the longer line; rescanning what is pending on
// every read would take about 64 times as long.
#include "pipe_feed.h"

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <tessivo/line_reader.h>

namespace {

double seconds_to_split(size_t size) {
  std::string bytes(size, 'a');
  bytes.push_back('\n');
  tessivo::io::testing::PipeFeed feed(std::move(bytes), 64 * 1024);
  size_t got = 0;
  const auto t0 = std::chrono::steady_clock::now();
  tessivo::io::for_each_line(feed.read_end(), [&](const std::string& line) { got = line.size(); });
  const auto t1 = std::chrono::steady_clock::now();
  if (got != size) {
    std::fprintf(stderr, "line of %zu bytes read as %zu bytes\n", size, got);
    return -1;
  }
  return std::chrono::duration<double>(t1 - t0).count();
}

double best_of_four(size_t size) {
  double best = 1e9;
  for (int i = 0; i < 4; ++i) {
    const double s = seconds_to_split(size);
    if (s < 0) {
      return s;
    }
    best = std::min(best, s);
  }
  return best;
}

} // namespace

int main() {
  // Freed memory stays with the process, so the runs after the first measure the reader rather
  // than the kernel handing out fresh pages (slow on shared machines).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const size_t mib = 1024 * 1024;
  const double small = best_of_four(4 * mib);
  const double large = best_of_four(32 * mib);
  if (small < 0 || large < 0) {
    return 1;
  }
  const double ratio = large / small;
  std::printf("one line of 4 MiB: %.1f ms, of 32 MiB: %.1f ms, ratio %.1f (linear: 8)\n",
              small * 1000, large * 1000, ratio);
  // Generous for a shared machine, far below the 64 of a quadratic reader.
  return ratio < 20 ? 0 : 1;
}
