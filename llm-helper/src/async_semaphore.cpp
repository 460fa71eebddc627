/*
 * Admits callers up to a limit and queues the rest; a release with waiters leaves the count
 * unchanged and runs the oldest one's callback on the releasing thread.
 */
#include "async_semaphore.h"

#include <algorithm>

namespace tessivo::llm {

void AsyncSemaphore::acquire(std::function<void()> resume) {
  {
    std::lock_guard lock(m_mutex);
    if (m_current >= m_limit) {
      m_waiters.push_back(std::move(resume));
      return;
    }
    m_current += 1;
  }
  resume();
}

void AsyncSemaphore::release() {
  std::function<void()> next;
  {
    std::lock_guard lock(m_mutex);
    if (m_waiters.empty()) {
      m_current = std::max(m_current - 1, 0);
      return;
    }
    next = std::move(m_waiters.front());
    m_waiters.pop_front();
  }
  next();
}

} // namespace tessivo::llm
