// The connection to one running tessivo-llm: start on first use, one request per line, replies
// matched to their requests by id.
#pragma once

#include "bridge_wire.h"
#include "child_pipes.h"
#include "helper_bin.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <unordered_map>

namespace tessivo::llm_bridge {

inline constexpr std::chrono::milliseconds kReplyTimeout{60'000};

/** How a request waits for its reply: on the steady clock, or on a test's that moves only when
 *  the test says so. */
class ReplyClock {
public:
  virtual ~ReplyClock() = default;
  /** Waits until `reply` is ready or `timeout` has passed on this clock; true when it is ready. */
  virtual bool wait(std::future<Response>& reply, std::chrono::milliseconds timeout) const = 0;
};

/** The steady clock. */
const ReplyClock& steady_reply_clock();

/** Requests waiting for their reply, each with a one-shot channel. Once the helper's output has
 *  ended nobody can answer, so every channel is closed and new ones are born closed. */
class PendingReplies {
public:
  std::future<Response> add(const std::string& id);
  /** Hands the reply to its request; a reply nobody waits for is dropped. */
  void deliver(Response response);
  void remove(const std::string& id);
  void close_all();

private:
  std::mutex m_mutex;
  std::unordered_map<std::string, std::promise<Response>> m_waiting;
  bool m_closed = false;
};

inline constexpr std::chrono::milliseconds kShutdownGrace{2'000};

/** The running helper: its input, its process and the two threads that read its output. */
class Bridge {
public:
  /** Takes over the pipes and starts the two readers. */
  Bridge(const ChildPipes& pipes, std::shared_ptr<PendingReplies> replies);
  /** Shuts down as `shutdown` does, so that no reader thread outlives its owner unjoined. */
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  /** Writes one request line whole; fails with the system's error text, or "apple-llm bridge
   *  closed" after `shutdown`. */
  Result<void> write_line(std::string_view line);

  /** Closes the helper's input, so that it answers what it has and exits; waits up to `grace`
   *  for its output to end, then joins the readers and reaps the helper. Readers still busy
   *  after that are left to finish on their own (they touch nothing of this object). The
   *  helper is never killed. Safe to call more than once. */
  void shutdown(std::chrono::milliseconds grace = kShutdownGrace);

  const std::shared_ptr<PendingReplies> pending;
  std::atomic<std::uint64_t> next_id{1};

private:
  struct Readers;

  /** Held while one request line is written, so lines reach the pipe whole. */
  std::mutex m_stdin_lock;
  int m_stdin_fd;
  /** Never killed; waited for only at shutdown, once its output has ended. */
  const pid_t m_child;
  std::shared_ptr<Readers> m_readers;
  std::thread m_stdout_reader;
  std::thread m_stderr_reader;
};

/** A slot filled once with a started Bridge or the error that kept it from starting. */
class BridgeSlot {
public:
  BridgeSlot() = default;
  BridgeSlot(const BridgeSlot&) = delete;
  BridgeSlot& operator=(const BridgeSlot&) = delete;

private:
  friend Result<std::shared_ptr<Bridge>> get_bridge(BridgeSlot&, const HelperSearch&);
  friend void shutdown_bridge(BridgeSlot&, std::chrono::milliseconds);
  std::mutex m_mutex;
  std::optional<Result<std::shared_ptr<Bridge>>> m_content;
};

/** The program's one slot, used by the page commands. */
BridgeSlot& process_bridge();

/** Shuts down the bridge in `slot`, when one was started (the application's exit). Requests
 *  made afterwards fail. */
void shutdown_bridge(BridgeSlot& slot, std::chrono::milliseconds grace = kShutdownGrace);

/** Looks for the executable (again on every call: a missing one is not stored), then returns
 *  the slot's content, starting tessivo-llm when the slot is still empty. */
Result<std::shared_ptr<Bridge>> get_bridge(BridgeSlot& slot, const HelperSearch& search);

/** Sends one request with the next id ("r1", "r2", ...) and waits for its reply, at most
 *  `timeout` on `clock`. */
Result<Response> bridge_request(Bridge& bridge, const std::optional<std::string>& op,
                                const std::optional<std::string>& system,
                                const std::optional<std::string>& prompt,
                                std::chrono::milliseconds timeout = kReplyTimeout,
                                const ReplyClock& clock = steady_reply_clock());

/** Reads reply lines until the output ends, then closes every waiting channel. Closes `fd`. */
void read_helper_stdout(int fd, std::shared_ptr<PendingReplies> pending);

/** Reads the helper's error output and reports each line at information level. Closes `fd`. */
void read_helper_stderr(int fd);

} // namespace tessivo::llm_bridge
