// Threads that run posted tasks: a serial queue (one thread, arrival order) and a small pool.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessivo::shell::detail {

class WorkQueue {
public:
  /** `threads` == 1 gives a serial queue: tasks run one at a time, in the order posted. */
  WorkQueue(std::string name, size_t threads);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void post(std::function<void()> task);
  /** Stops taking tasks; queued ones are dropped, running ones finish. */
  void stop();
  /** True once every thread has ended (after stop). */
  bool finished();
  /** Joins the threads if they have ended, else lets them run out on their own. */
  void release();

private:
  void loop();

  std::string m_name;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_tasks;
  std::vector<std::thread> m_threads;
  size_t m_running = 0;
  bool m_stopped = false;
};

} // namespace tessivo::shell::detail
