#include "work_threads.h"

#include <chrono>
#include <glib.h>
#include <thread>

namespace tessivo::shell::detail {

bool WorkThreads::stop() {
  WorkQueue* const queues[] = {&bridge, &commands, &io, &secrets, &pool};
  for (WorkQueue* q : queues) {
    q->stop();
  }
  // Give running commands a moment to finish; their GTK calls are answered by the pump.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const auto all_finished = [&] {
    for (WorkQueue* q : queues) {
      if (!q->finished()) {
        return false;
      }
    }
    return true;
  };
  while (std::chrono::steady_clock::now() < deadline && !all_finished()) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool all = true;
  for (WorkQueue* q : queues) {
    all = all && q->finished();
    q->release();
  }
  return all;
}

} // namespace tessivo::shell::detail
