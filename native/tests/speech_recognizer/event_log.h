// Records a recognizer's events from its worker thread and lets a test wait for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace tessivo::speech_recognizer::testing {

struct Event {
  std::string kind; // "interim", "final", "error", "end"
  std::size_t index = 0;
  std::string text;
};

class EventLog {
public:
  void add(Event event) {
    // Told under the lock: a waiter that sees the event may destroy the log at once, so the
    // worker must be done with it by the time the lock is free.
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
    m_changed.notify_all();
  }

  std::vector<Event> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

  /** Waits for the `count`th event of this kind; true once it came. No time limit: the test's
   *  own timeout ends a wait that never returns, and a busy machine only makes it later. */
  bool wait_for_event(const std::string& kind, std::size_t count = 1) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] {
      std::size_t seen = 0;
      for (const auto& e : m_events) {
        seen += e.kind == kind ? 1 : 0;
      }
      return seen >= count;
    });
    return true;
  }

  /** "interim 0 テスト | final 0 テスト | end" */
  std::string summary() {
    std::lock_guard lock(m_mutex);
    std::ostringstream out;
    for (std::size_t i = 0; i < m_events.size(); ++i) {
      const auto& e = m_events[i];
      out << (i ? " | " : "") << e.kind;
      if (e.kind == "interim" || e.kind == "final") {
        out << " " << e.index << " " << e.text;
      } else if (e.kind == "error") {
        out << " " << e.text;
      }
    }
    return out.str();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_events;
};

} // namespace tessivo::speech_recognizer::testing
