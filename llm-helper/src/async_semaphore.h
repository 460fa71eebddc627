// A counting semaphore whose waiters are admitted first in, first out.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace tessivo::llm {

class AsyncSemaphore {
public:
  explicit AsyncSemaphore(int limit) : m_limit(limit) {}

  /** Runs `resume` once the caller holds a slot: at once when one is free, otherwise when a
   *  release hands its slot on. `resume` never runs under the semaphore's lock. */
  void acquire(std::function<void()> resume);

  /** Gives a slot back; the first waiter, if any, inherits it, so no later arrival overtakes. */
  void release();

private:
  std::mutex m_mutex;
  const int m_limit;
  int m_current = 0;
  std::deque<std::function<void()>> m_waiters;
};

} // namespace tessivo::llm
