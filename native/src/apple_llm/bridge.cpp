/*
 * Runs the helper process and lets several threads share it. get_bridge starts it once per slot,
 * along with one detached thread for each of its output streams. bridge_request registers an id,
 * writes one line and blocks on a future; the stdout thread parses the reply and fulfils the
 * promise stored under that id. PendingReplies is the state these threads share, and its mutex
 * guards both the map and the closed flag.
 */
#include "bridge.h"

#include "bridge_log.h"
#include "child_pipes.h"

#include <cerrno>
#include <thread>
#include <unistd.h>

namespace tessivo::apple_llm {

namespace {

/** Calls `on_line` for every line of `fd` (line feed removed) until the stream ends or fails. */
template <typename OnLine> void read_lines(int fd, OnLine on_line) {
  std::string pending;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      on_line(pending.substr(start, nl - start));
    }
    // Keeps the unfinished line for the next read: after "ab\ncd", "ab" has been reported and "cd"
    // waits for its line feed.
    pending.erase(0, start);
  }
  // A last line that the stream ended without a line feed is still reported.
  if (!pending.empty()) {
    on_line(pending);
  }
  ::close(fd);
}

std::string trim(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

Result<std::shared_ptr<Bridge>> start_bridge(const std::filesystem::path& program) {
  auto child = spawn_with_pipes(program);
  if (!child) {
    return make_error(child.error());
  }
  const ChildPipes& pipes = child.value();
  auto pending = std::make_shared<PendingReplies>();
  // The thread holds its own reference to the pending replies, so it can go on reading after the
  // Bridge is gone.
  std::thread(read_helper_stdout, pipes.stdout_fd, pending).detach();
  std::thread(read_helper_stderr, pipes.stderr_fd).detach();
  return std::make_shared<Bridge>(pipes.stdin_fd, pipes.pid, pending);
}

} // namespace

std::future<Response> PendingReplies::add(const std::string& id) {
  std::promise<Response> channel;
  auto reply = channel.get_future();
  std::lock_guard lock(m_mutex);
  // Once closed, the promise is not stored and dies on return, which makes the future ready with a
  // broken-promise error instead of leaving the caller to wait.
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
  it->second.set_value(std::move(response));
  m_waiting.erase(it);
}

void PendingReplies::remove(const std::string& id) {
  std::lock_guard lock(m_mutex);
  m_waiting.erase(id);
}

void PendingReplies::close_all() {
  std::lock_guard lock(m_mutex);
  m_closed = true;
  // Destroying the promises wakes the waiting requests at once. The flag is set under the same
  // lock, so no request can slip in between and wait for its full timeout.
  m_waiting.clear();
}

Bridge::~Bridge() {
  // Only a test's own slot ever ends; the helper then sees the end of its input and exits.
  ::close(stdin_fd);
}

BridgeSlot& process_bridge() {
  // Never destroyed, so a thread still using the slot while the program exits does not find it
  // torn down.
  static auto* slot = new BridgeSlot;
  return *slot;
}

Result<std::shared_ptr<Bridge>> get_bridge(BridgeSlot& slot, const HelperSearch& search) {
  auto program = resolve_helper_bin(search);
  if (!program) {
    return make_error(program.error());
  }
  // Held while the helper starts, so two first callers cannot start two. A failed start is stored
  // as well, and later calls get that same error.
  std::lock_guard lock(slot.m_mutex);
  if (!slot.m_content) {
    slot.m_content = start_bridge(program.value());
  }
  return *slot.m_content;
}

Result<Response> bridge_request(Bridge& bridge, const std::optional<std::string>& op,
                                const std::optional<std::string>& system,
                                const std::optional<std::string>& prompt,
                                std::chrono::milliseconds timeout) {
  const std::string id = "r" + std::to_string(bridge.next_id.fetch_add(1));
  // Registered before the line is written, so that a fast reply always finds its request.
  auto reply = bridge.pending->add(id);

  auto line = encode_request(id, op, system, prompt);
  if (!line) {
    bridge.pending->remove(id);
    return make_error(line.error());
  }
  line.value().push_back('\n');
  {
    std::lock_guard lock(bridge.stdin_lock);
    auto written = write_all(bridge.stdin_fd, line.value());
    if (!written) {
      bridge.pending->remove(id);
      return make_error(written.error());
    }
  }

  // The time counts from the end of the write. A reply that comes after the removal finds no entry
  // and is dropped.
  if (reply.wait_for(timeout) != std::future_status::ready) {
    bridge.pending->remove(id);
    return make_error("apple-llm timeout");
  }
  try {
    // Throws when the promise was destroyed without a value, that is, when the helper's output
    // ended first.
    return reply.get();
  } catch (const std::future_error&) {
    return make_error("apple-llm channel closed");
  }
}

void read_helper_stdout(int fd, std::shared_ptr<PendingReplies> pending) {
  read_lines(fd, [&](const std::string& raw) {
    std::string line = trim(raw);
    if (line.empty()) {
      return;
    }
    auto response = parse_response(line);
    // An unreadable line ends no request; the one it was meant for waits on until its timeout or
    // the end of the output.
    if (!response) {
      log_message(LogLevel::warning, "[apple_llm] parse error: " + response.error() + ": " + line);
      return;
    }
    pending->deliver(std::move(response.value()));
  });
  pending->close_all();
}

void read_helper_stderr(int fd) {
  read_lines(fd, [](const std::string& line) {
    log_message(LogLevel::info, "[tessivo-llm:stderr] " + line);
  });
}

} // namespace tessivo::apple_llm
