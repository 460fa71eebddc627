// The connection to one running tessivo-llm: start on first use, one request per line, replies
// matched to their requests by id.
#pragma once

#include "bridge_wire.h"
#include "helper_bin.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace tessivo::apple_llm {

inline constexpr std::chrono::milliseconds kReplyTimeout{60'000};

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

struct Bridge {
  Bridge(int stdin_pipe, pid_t child_pid, std::shared_ptr<PendingReplies> replies)
      : stdin_fd(stdin_pipe), child(child_pid), pending(std::move(replies)) {}
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  /** Held while one request line is written, so lines reach the pipe whole. */
  std::mutex stdin_lock;
  const int stdin_fd;
  /** Kept for the life of the program: never killed, never waited for. */
  const pid_t child;
  const std::shared_ptr<PendingReplies> pending;
  std::atomic<std::uint64_t> next_id{1};
};

/** A slot filled once with a started Bridge or the error that kept it from starting. */
class BridgeSlot {
public:
  BridgeSlot() = default;
  BridgeSlot(const BridgeSlot&) = delete;
  BridgeSlot& operator=(const BridgeSlot&) = delete;

private:
  friend Result<std::shared_ptr<Bridge>> get_bridge(BridgeSlot&, const HelperSearch&);
  std::mutex m_mutex;
  std::optional<Result<std::shared_ptr<Bridge>>> m_content;
};

/** The program's one slot, used by the page commands. */
BridgeSlot& process_bridge();

/** Looks for the executable (again on every call: a missing one is not stored), then returns
 *  the slot's content, starting tessivo-llm when the slot is still empty. */
Result<std::shared_ptr<Bridge>> get_bridge(BridgeSlot& slot, const HelperSearch& search);

/** Sends one request with the next id ("r1", "r2", ...) and waits for its reply. */
Result<Response> bridge_request(Bridge& bridge, const std::optional<std::string>& op,
                                const std::optional<std::string>& system,
                                const std::optional<std::string>& prompt,
                                std::chrono::milliseconds timeout = kReplyTimeout);

/** Reads reply lines until the output ends, then closes every waiting channel. Closes `fd`. */
void read_helper_stdout(int fd, std::shared_ptr<PendingReplies> pending);

/** Reads the helper's error output and reports each line at information level. Closes `fd`. */
void read_helper_stderr(int fd);

} // namespace tessivo::apple_llm
