// Stands in for the window's own thread during a benchmark row: wakes at a display's 60 Hz, does a
// little work each frame at normal priority, and records how late each frame began, so a row shows
// whether the recognizer's threads take the cores the window needs.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

namespace tessivo::speech_recognizer::testing {

class WindowProbe {
public:
  /** `work_ms` of busy work per frame; 0 leaves the probe off. */
  explicit WindowProbe(double work_ms) : m_work(work_ms) {
    if (m_work > 0) {
      m_thread = std::thread([this] { run(); });
    }
  }
  ~WindowProbe() { finish(); }
  WindowProbe(const WindowProbe&) = delete;
  WindowProbe& operator=(const WindowProbe&) = delete;

  void finish() {
    m_done.store(true);
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }
  bool running() const { return m_work > 0; }
  /** How late frames began, in ms, at quantile `q`. */
  double late_ms(double q) const {
    if (m_late.empty()) {
      return -1;
    }
    auto v = m_late;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
  }
  /** Frames whose work ended after the next frame was due. */
  std::size_t missed() const { return m_missed; }
  std::size_t frames() const { return m_late.size(); }

private:
  using Clock = std::chrono::steady_clock;

  void run() {
    const auto period = std::chrono::microseconds(16667);
    auto due = Clock::now() + period;
    while (!m_done.load()) {
      std::this_thread::sleep_until(due);
      const auto woke = Clock::now();
      m_late.push_back(std::chrono::duration<double, std::milli>(woke - due).count());
      const auto until = woke + std::chrono::microseconds(static_cast<long>(m_work * 1000));
      volatile double sink = 0;
      while (Clock::now() < until) {
        sink = sink + std::sqrt(static_cast<double>(m_late.size()));
      }
      due += period;
      if (Clock::now() > due) {
        ++m_missed;
        while (due < Clock::now()) {
          due += period;
        }
      }
    }
  }

  double m_work;
  std::atomic<bool> m_done{false};
  std::vector<double> m_late;
  std::size_t m_missed = 0;
  std::thread m_thread;
};

} // namespace tessivo::speech_recognizer::testing
