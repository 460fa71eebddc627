// Reports what one request to the embedded front end costs: decompression of the file on every
// request, as the window's requests are served.
#include "assets/serve_asset.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tessivo;
using Clock = std::chrono::steady_clock;

// Serves each file 200 times and lets the median stand for it, so a few slow runs do not distort
// the row. The totals add up medians, which makes them the cost of serving every file once.
int main() {
  const EmbeddedAssets& assets = embedded_assets();
  std::printf("%-48s %10s %10s %12s\n", "file", "stored", "served", "median µs");
  double total_us = 0;
  size_t total_bytes = 0;
  for (const auto& entry : assets.table.entries) {
    std::vector<double> runs;
    size_t served_size = 0;
    for (int i = 0; i < 200; ++i) {
      auto t0 = Clock::now();
      auto served = serve_asset(assets.table, entry.key);
      // The clock stops before the result is inspected or freed, so neither is timed.
      auto t1 = Clock::now();
      served_size = served ? served->bytes.size() : 0;
      runs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    // With 200 sorted runs this is index 100, the upper of the two middle values.
    double median = runs[runs.size() / 2];
    total_us += median;
    total_bytes += served_size;
    // The precision limits printing to the key's length, so the key needs no terminating zero.
    std::printf("%-48.*s %10zu %10zu %12.1f\n", static_cast<int>(entry.key.size()),
                entry.key.data(), entry.size, served_size, median);
  }
  // Bytes per microsecond equal megabytes per second: 1,000,000 bytes in 1,000 µs is 1000 MB/s.
  std::printf("all %zu files: %.1f µs for %zu bytes (%.0f MB/s)\n", assets.table.entries.size(),
              total_us, total_bytes,
              total_us > 0 ? static_cast<double>(total_bytes) / total_us : 0.0);
  return 0;
}
