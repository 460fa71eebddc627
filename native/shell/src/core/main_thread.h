// Work handed to GTK's main loop from other threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tessivo::shell::detail {

/** Runs `fn` on the main loop soon. Needs no shell object, so that an answer given after the
 *  window has gone (by a thread that outlived the loop) touches nothing that was freed. */
void post_to_main(std::function<void()> fn);
/** Runs `fn` from a GLib callback, where no exception may unwind through the loop's C frames: a
 *  failure is logged and the loop goes on. */
void log_failures(const std::function<void()>& fn) noexcept;

/** Runs `fn` on the main thread (`main`) and waits for its result; nothing when `stopping` is
 *  set while it waits, since the loop may never run it then. */
template <typename F>
auto call_on_main(std::thread::id main, const std::atomic<bool>& stopping, F fn)
    -> std::optional<decltype(fn())> {
  using R = decltype(fn());
  if (std::this_thread::get_id() == main) {
    return fn();
  }
  // The caller may give up while shutting down; the posted task then must not touch the
  // caller's stack, so it runs only under the lock and only if nobody gave up.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool abandoned = false;
    std::optional<R> result;
  };
  auto shared = std::make_shared<Shared>();
  post_to_main([shared, &fn] {
    std::lock_guard lock(shared->mutex);
    if (!shared->abandoned) {
      shared->result.emplace(fn());
      shared->cv.notify_all();
    }
  });
  std::unique_lock lock(shared->mutex);
  while (!shared->result) {
    if (shared->cv.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
        stopping && !shared->result) {
      shared->abandoned = true;
      return std::nullopt;
    }
  }
  return std::move(shared->result);
}

} // namespace tessivo::shell::detail
