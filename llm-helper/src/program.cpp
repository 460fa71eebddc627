#include "program.h"

#include "async_semaphore.h"
#include "wire.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <tessivo/line_reader.h>
#include <thread>
#include <unistd.h>

namespace tessivo::llm {

namespace {

constexpr int kConcurrentRequests = 2;

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return; // Nobody reads our output any more; the reply is lost with it.
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
}

/** Counts the request tasks so that the end of input can wait for the last one. */
class TaskCount {
public:
  void begin() {
    std::lock_guard lock(m_mutex);
    m_running += 1;
  }
  void end() {
    std::lock_guard lock(m_mutex);
    m_running -= 1;
    if (m_running == 0) {
      m_idle.notify_all();
    }
  }
  void wait_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_idle;
  long m_running = 0;
};

class Program {
public:
  Program(ModelLayer& model, int out_fd) : m_model(model), m_out_fd(out_fd) {}

  void start_task(std::string line) {
    m_tasks.begin();
    m_semaphore.acquire([this, line = std::move(line)]() mutable {
      auto task = [this, line = std::move(line)] {
        handle(line);
        m_semaphore.release();
        m_tasks.end();
      };
      try {
        std::thread(task).detach();
      } catch (const std::system_error&) {
        task(); // No thread to be had: answer here rather than lose the line.
      }
    });
  }

  void wait_for_tasks() { m_tasks.wait_idle(); }

private:
  void handle(const std::string& line) {
    auto request = decode_request(line);
    if (!request) {
      emit({.id = "decode-error", .error = "invalid json: " + request.error()});
      return;
    }
    const Request& r = request.value();
    std::string id = r.id.value_or("_");
    if (r.op == "availability") {
      Availability a = m_model.availability();
      emit({.id = id,
            .available = a.available,
            .reason = a.available ? "available" : "unavailable: " + a.unavailable_reason});
      return;
    }
    if (!r.prompt || r.prompt->empty()) {
      emit({.id = id, .error = "missing prompt"});
      return;
    }
    auto text = m_model.generate(r.system.value_or(""), *r.prompt);
    if (text) {
      emit({.id = id, .text = std::move(text.value())});
    } else {
      emit({.id = id, .error = text.error()});
    }
  }

  void emit(const Response& response) {
    auto line = encode_response(response);
    if (!line) {
      return; // A reply that cannot be encoded is dropped; the requester's time limit ends it.
    }
    line.value().push_back('\n');
    std::lock_guard lock(m_stdout_lock);
    write_all(m_out_fd, line.value());
  }

  ModelLayer& m_model;
  const int m_out_fd;
  AsyncSemaphore m_semaphore{kConcurrentRequests};
  std::mutex m_stdout_lock;
  TaskCount m_tasks;
};

} // namespace

int run_program(ModelLayer& model, int in_fd, int out_fd, int err_fd) {
  write_all(err_fd, "[tessivo-llm] ready\n");

  // Leaked on purpose: request threads are detached and may still be unwinding at exit.
  auto* program = new Program(model, out_fd);
  io::for_each_line(in_fd, [program](std::string line) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    program->start_task(std::move(line));
  });
  program->wait_for_tasks();
  return 0;
}

} // namespace tessivo::llm
