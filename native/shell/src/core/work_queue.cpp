/*
 * Runs posted tasks on a fixed set of threads sharing one deque, mutex and condition variable. To
 * shut down, stop raises the flag and drops what is queued, each thread leaves its loop and lowers
 * the running count, and release joins or detaches according to that count.
 */
#include "work_queue.h"

#include <cstdio>
#include <exception>
#include <pthread.h>

namespace tessivo::shell::detail {

WorkQueue::WorkQueue(std::string name, size_t threads) : m_name(std::move(name)) {
  m_running = threads;
  for (size_t i = 0; i < threads; ++i) {
    m_threads.emplace_back([this] { loop(); });
    // Linux refuses thread names over 15 characters, so longer ones are cut; "tessivo-secrets"
    // just fits.
    pthread_setname_np(m_threads.back().native_handle(), m_name.substr(0, 15).c_str());
  }
}

// The owner destroys a queue only once its tasks have finished (see shut_down), so this waits
// just for idle threads to see the stop: a detached thread would wake to freed memory.
WorkQueue::~WorkQueue() {
  stop();
  for (auto& t : m_threads) {
    if (t.joinable()) {
      t.join();
    }
  }
}

void WorkQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) {
      return;
    }
    m_tasks.push_back(std::move(task));
  }
  m_cv.notify_one();
}

void WorkQueue::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_tasks.clear();
  }
  m_cv.notify_all();
}

bool WorkQueue::finished() {
  std::lock_guard lock(m_mutex);
  return m_running == 0;
}

void WorkQueue::release() {
  const bool done = finished();
  for (auto& t : m_threads) {
    if (!t.joinable()) {
      continue;
    }
    if (done) {
      t.join();
    } else {
      t.detach();
    }
  }
}

void WorkQueue::loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_cv.wait(lock, [this] { return m_stopped || !m_tasks.empty(); });
      if (m_stopped) {
        --m_running;
        return;
      }
      // Moved out so that the task runs without the lock and may itself call post or stop.
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    // An exception leaving a thread function would end the whole process.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[shell] task on %s failed: %s\n", m_name.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "[shell] task on %s failed\n", m_name.c_str());
    }
  }
}

} // namespace tessivo::shell::detail
