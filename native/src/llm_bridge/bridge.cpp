/*
 * Carries requests to one child process over its pipes and routes the replies back. A request
 * stores a promise under its id, writes its line and waits; the stdout reader thread parses each
 * reply line and fulfils the promise with that id. When the output ends, the reader destroys the
 * promises still waiting, so their requests fail at once instead of running into the timeout.
 * Shutdown starts by closing the child's input, then waits for both readers before it collects the
 * exit status.
 */
#include "bridge.h"

#include "bridge_log.h"
#include "child_pipes.h"

#include <cerrno>
#include <condition_variable>
#include <sys/wait.h>
#include <tessivo/line_reader.h>
#include <thread>
#include <unistd.h>

namespace tessivo::llm_bridge {

namespace {

std::string trim(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) {
    return {};
  }
  // For " \tabc\n", first is 2 and the last kept position is 4, so the length is 4 - 2 + 1 = 3.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

Result<std::shared_ptr<Bridge>> start_bridge(const std::filesystem::path& program) {
  auto child = spawn_with_pipes(program);
  if (!child) {
    return make_error(child.error());
  }
  return std::make_shared<Bridge>(child.value(), std::make_shared<PendingReplies>());
}

/** Collects the helper's exit status once it has gone, so that no zombie is left behind. */
bool reap(pid_t child, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    // WNOHANG makes waitpid return 0 while the child still runs. That and EINTR go on to the
    // deadline test, which comes after the attempt, so even an expired deadline gets one try.
    if (done == child || (done < 0 && errno != EINTR)) {
      return true; // reaped, or not ours to reap any more
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class SteadyReplyClock final : public ReplyClock {
public:
  bool wait(std::future<Response>& reply, std::chrono::milliseconds timeout) const override {
    return reply.wait_for(timeout) == std::future_status::ready;
  }
};

} // namespace

const ReplyClock& steady_reply_clock() {
  static const SteadyReplyClock clock;
  return clock;
}

std::future<Response> PendingReplies::add(const std::string& id) {
  std::promise<Response> channel;
  auto reply = channel.get_future();
  std::lock_guard lock(m_mutex);
  // Once closed, the promise is not stored and dies on return. That leaves the future ready with a
  // broken promise, so the caller fails immediately instead of waiting.
  if (!m_closed) {
    m_waiting.insert_or_assign(id, std::move(channel));
  }
  return reply;
}

void PendingReplies::deliver(Response response) {
  std::lock_guard lock(m_mutex);
  auto it = m_waiting.find(response.id);
  if (it == m_waiting.end()) {
    return;
  }
  // The value is set before the erase, because destroying an unfulfilled promise would report a
  // closed channel to the requester.
  it->second.set_value(std::move(response));
  m_waiting.erase(it);
}

void PendingReplies::remove(const std::string& id) {
  std::lock_guard lock(m_mutex);
  m_waiting.erase(id);
}

void PendingReplies::close_all() {
  std::lock_guard lock(m_mutex);
  // The flag and the clearing share one lock: a concurrent add either is cleared here or sees the
  // flag, so no request is left waiting on a dead reader.
  m_closed = true;
  m_waiting.clear();
}

/** How many of the two readers are still running; shared with them, so that a reader left to
 *  finish on its own never touches a Bridge that has gone. */
struct Bridge::Readers {
  std::mutex mutex;
  std::condition_variable ended;
  // Must match the number of reader threads the constructor starts, since shutdown waits for it to
  // reach 0.
  int running = 2;
  std::mutex shutdown_lock;
  bool child_reaped = false;

  void finished() {
    std::lock_guard lock(mutex);
    --running;
    ended.notify_all();
  }
};

Bridge::Bridge(const ChildPipes& pipes, std::shared_ptr<PendingReplies> replies)
    : pending(std::move(replies)), m_stdin_fd(pipes.stdin_fd), m_child(pipes.pid),
      m_readers(std::make_shared<Readers>()) {
  // The threads capture descriptors and shared pointers by value and never `this`, which is what
  // lets shutdown detach them and the Bridge be destroyed while they still run.
  m_stdout_reader = std::thread([fd = pipes.stdout_fd, pending = pending, readers = m_readers] {
    read_helper_stdout(fd, pending);
    readers->finished();
  });
  m_stderr_reader = std::thread([fd = pipes.stderr_fd, readers = m_readers] {
    read_helper_stderr(fd);
    readers->finished();
  });
}

Bridge::~Bridge() {
  shutdown();
}

Result<void> Bridge::write_line(std::string_view line) {
  // The lock also guards the descriptor, so shutdown cannot close it in the middle of a write.
  std::lock_guard lock(m_stdin_lock);
  if (m_stdin_fd < 0) {
    return make_error("apple-llm bridge closed");
  }
  return write_all(m_stdin_fd, line);
}

void Bridge::shutdown(std::chrono::milliseconds grace) {
  // A second caller waits here, then finds the input closed, the threads no longer joinable and
  // the child possibly reaped, so each step is skipped or harmless.
  std::lock_guard once(m_readers->shutdown_lock);
  {
    std::lock_guard lock(m_stdin_lock);
    if (m_stdin_fd >= 0) {
      ::close(m_stdin_fd);
      m_stdin_fd = -1;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool ended = false;
  {
    std::unique_lock lock(m_readers->mutex);
    ended = m_readers->ended.wait_until(lock, deadline, [&] { return m_readers->running == 0; });
  }
  for (std::thread* reader : {&m_stdout_reader, &m_stderr_reader}) {
    if (reader->joinable()) {
      // A thread object that is still joinable when destroyed terminates the program, so a reader
      // that missed the deadline has to be detached.
      if (ended) {
        reader->join();
      } else {
        reader->detach();
      }
    }
  }
  // When the output has not ended in time, the child stays unreaped and a later call can try
  // again.
  if (ended && !m_readers->child_reaped) {
    m_readers->child_reaped = reap(m_child, deadline);
  }
}

BridgeSlot& process_bridge() {
  static auto* slot = new BridgeSlot;
  return *slot;
}

Result<std::shared_ptr<Bridge>> get_bridge(BridgeSlot& slot, const HelperSearch& search) {
  // The search runs even when a bridge is already in the slot, so a vanished executable gives an
  // error here too.
  auto program = resolve_helper_bin(search);
  if (!program) {
    return make_error(program.error());
  }
  // Held while the child starts, so that simultaneous first callers share one process. A failed
  // start is stored as well and returned to later callers.
  std::lock_guard lock(slot.m_mutex);
  if (!slot.m_content) {
    slot.m_content = start_bridge(program.value());
  }
  return *slot.m_content;
}

void shutdown_bridge(BridgeSlot& slot, std::chrono::milliseconds grace) {
  // The pointer is copied out so that the wait happens without the slot's lock. The slot stays
  // filled, so later callers get the closed bridge and no new child is started.
  std::shared_ptr<Bridge> bridge;
  {
    std::lock_guard lock(slot.m_mutex);
    if (slot.m_content && slot.m_content->ok()) {
      bridge = slot.m_content->value();
    }
  }
  if (bridge) {
    bridge->shutdown(grace);
  }
}

Result<Response> bridge_request(Bridge& bridge, const std::optional<std::string>& op,
                                const std::optional<std::string>& system,
                                const std::optional<std::string>& prompt,
                                std::chrono::milliseconds timeout, const ReplyClock& clock) {
  std::string id = "r";
  id += std::to_string(bridge.next_id.fetch_add(1));
  // Registered before the line is written, so that a fast reply always finds its request.
  auto reply = bridge.pending->add(id);

  auto line = encode_request(id, op, system, prompt);
  if (!line) {
    bridge.pending->remove(id);
    return make_error(line.error());
  }
  line.value().push_back('\n');
  if (auto written = bridge.write_line(line.value()); !written) {
    bridge.pending->remove(id);
    return make_error(written.error());
  }

  if (!clock.wait(reply, timeout)) {
    // Removing the entry keeps the map from growing; a reply that arrives later finds no request
    // and is dropped.
    bridge.pending->remove(id);
    return make_error("apple-llm timeout");
  }
  // get throws future_error when the promise was destroyed without a value, as close_all does.
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return make_error("apple-llm channel closed");
  }
}

void read_helper_stdout(int fd, std::shared_ptr<PendingReplies> pending) {
  io::for_each_line(fd, [&](const std::string& raw) {
    std::string line = trim(raw);
    if (line.empty()) {
      return;
    }
    auto response = parse_response(line);
    // An unreadable line cannot be matched to an id, so its request keeps waiting until its
    // timeout or the end of the output.
    if (!response) {
      log_message(LogLevel::warning, "[apple_llm] parse error: " + response.error() + ": " + line);
      return;
    }
    pending->deliver(std::move(response.value()));
  });
  ::close(fd);
  pending->close_all();
}

// Reading this pipe continuously also keeps the child from blocking on a full one.
void read_helper_stderr(int fd) {
  io::for_each_line(fd, [](const std::string& line) {
    log_message(LogLevel::info, "[tessivo-llm:stderr] " + line);
  });
  ::close(fd);
}

} // namespace tessivo::llm_bridge
