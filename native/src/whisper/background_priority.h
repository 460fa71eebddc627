// Where whisper's compute runs: a thread of its own below the window's thread, so that when the
// cores are short the window is served first and the run takes what is left.
#pragma once

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace tessivo::whisper {

/** The niceness a run's threads take (batch scheduling on top: no wake-up preemption of others). */
inline constexpr int BACKGROUND_NICENESS = 10;

/** How a thread that computes is scheduled. */
struct ThreadPriority {
  /** Batch scheduling: the thread's wake-ups do not preempt the thread running on the core. */
  bool batch = true;
  int niceness = BACKGROUND_NICENESS;
};

/** Lowers the calling thread, and every thread it starts from now on (OpenMP's workers among
 *  them), to `priority`; a thread already nicer keeps its niceness. A thread cannot raise itself
 *  back: call it only on a thread that does nothing else. */
void lower_calling_thread(ThreadPriority priority);

/** lower_calling_thread at batch scheduling and BACKGROUND_NICENESS. */
void lower_to_background_priority();

/** Runs fn on a new thread lowered by lower_to_background_priority and returns its result; the
 *  calling thread's own priority is left as it was. */
template <typename F> std::invoke_result_t<F> run_at_background_priority(F fn) {
  using R = std::invoke_result_t<F>;
  std::exception_ptr failure;
  std::optional<R> result;
  std::thread([&] {
    lower_to_background_priority();
    try {
      result.emplace(fn());
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  if (failure) {
    std::rethrow_exception(failure);
  }
  return std::move(*result);
}

} // namespace tessivo::whisper
