// The threads that page calls run on, beside the main loop.
#pragma once

#include "work_queue.h"

#include <string>

namespace tessivo::shell::detail {

/** Threads are named "{prefix}-{what they run}" ("tessivo-cmd"). */
struct WorkThreads {
  explicit WorkThreads(const std::string& prefix)
      : bridge(prefix + "-bridge", 1), commands(prefix + "-cmd", 1), io(prefix + "-io", 1),
        secrets(prefix + "-secrets", 1), pool(prefix + "-pool", 4) {}

  /** Reads the page's messages in arrival order, so a large one never holds the main loop. */
  WorkQueue bridge;
  /** The application's commands, one at a time in arrival order. */
  WorkQueue commands;
  /** File, store and opener work, in order. */
  WorkQueue io;
  // Secret Service calls wait on another process: never in front of file or store work.
  WorkQueue secrets;
  /** Commands that answer later (the updater's, the application's tasks). */
  WorkQueue pool;

  /** Takes no more work and gives running tasks a moment to end, answering their GTK calls
   *  meanwhile (main thread); false when some are still busy (their owner must outlive them). */
  bool stop();
};

} // namespace tessivo::shell::detail
