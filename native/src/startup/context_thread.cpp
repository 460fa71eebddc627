/*
 * Runs a builder on a pthread with a chosen stack size and passes the context back through a Job
 * on the caller's stack. The join puts the thread's write before the caller's read, so the Job
 * needs no lock.
 */
#include "context_thread.h"

#include <cstring>
#include <optional>
#include <pthread.h>

namespace tessivo {
namespace {

struct Job {
  std::function<shell::Context()> build;
  std::optional<shell::Context> context;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<Job*>(arg);
  // Named from inside, so the name is in place before any of the builder's code runs.
  pthread_setname_np(pthread_self(), "tessivo-context");
  // An exception leaving a thread's start function would end the process; here it becomes an empty
  // context, which the caller turns into an error.
  try {
    job->context = job->build();
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

} // namespace

Result<shell::Context> build_context_on_thread(std::function<shell::Context()> build,
                                               std::size_t stack_size) {
  Job job{std::move(build), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (rc == 0) {
    rc = pthread_create(&thread, &attr, context_thread_main, &job);
  }
  pthread_attr_destroy(&attr);
  // pthread calls return the error number instead of setting errno, so rc itself goes to strerror.
  if (rc != 0) {
    return make_error(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc) +
                      " (os error " + std::to_string(rc) + ")");
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    return make_error("generated application context panicked during creation");
  }
  return std::move(*job.context);
}

} // namespace tessivo
