// A preloaded probe of the GTK main loop (benchmarks only, never linked into the program):
// LD_PRELOAD=libloop_probe.so TESSIVO_LOOP_PROBE_OUT=/tmp/x ./Tessivo
// In the process named by TESSIVO_LOOP_PROBE_EXE (default "Tessivo") it writes, one event a
// line, "<kind> <start µs, CLOCK_MONOTONIC> <duration µs> [fields]":
//   iter   one main-loop dispatch between two polls that took over 1 ms; fields: the main
//          thread's CPU time and its run-queue wait in that span (µs, from schedstat)
//   poll   a poll that came back late: run-queue wait after the wake-up (µs)
//   msg    the script-message handler of the "tessivo" channel; field: its CPU time (µs)
//   tostr  jsc_value_to_string_as_bytes; fields: bytes, CPU time (µs)
//   mark   a message whose text holds "__probe_mark__":"<name>"; field: the name
//   newstr jsc_value_new_string; field: bytes
//   reply  webkit_script_message_reply_return_value / _return_error_message
//   eval   webkit_web_view_evaluate_javascript; field: script bytes
//   invoke a closure posted with g_main_context_invoke_full, as it ran; field: µs it waited
//   omp    whisper's compute: OpenMP parallel regions less than 5 ms apart, merged; field: threads
//   idle / timeout  a closure added with g_idle_add* / g_timeout_add* taking over 1 ms;
//          fields: the library that added it and the function's symbol
// Other processes that inherit LD_PRELOAD (the web and network processes) pass every call on.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <glib-object.h>
#include <glib.h>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

// glibc sets this to argv[0] without its directories; start_probe compares it with the wanted
// name.
extern "C" char* program_invocation_short_name;

namespace {

// Turned on in start_probe after the output file, thread id and poll function are in place. While
// it is false the wrappers forward their calls and record nothing.
bool g_active = false;
pid_t g_main_tid = 0;
// Stays at -1 when schedstat cannot be opened; the CPU and wait fields taken from it then come out
// as 0.
int g_schedstat = -1;
// Guards g_lines, which several threads append to while the writer thread empties it.
std::mutex g_mutex;
std::vector<std::string> g_lines;
FILE* g_out = nullptr;

long long now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Counts the calling thread only, so two readings may be subtracted only when both were taken on
// the same thread.
long long thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct SchedStat {
  long long cpu_us = 0;
  long long wait_us = 0;
};

SchedStat sched_now() {
  SchedStat s;
  if (g_schedstat < 0) {
    return s;
  }
  char buf[128];
  // Reading at offset 0 makes the kernel produce fresh figures each time, so one descriptor serves
  // the whole run.
  const ssize_t n = pread(g_schedstat, buf, sizeof buf - 1, 0);
  if (n <= 0) {
    return s;
  }
  buf[n] = '\0';
  unsigned long long cpu = 0;
  unsigned long long wait = 0;
  // The first two fields are nanoseconds spent on a CPU and nanoseconds spent runnable but waiting
  // for one; dividing by 1000 gives the microseconds used everywhere else.
  if (std::sscanf(buf, "%llu %llu", &cpu, &wait) == 2) {
    s.cpu_us = static_cast<long long>(cpu / 1000);
    s.wait_us = static_cast<long long>(wait / 1000);
  }
  return s;
}

void note(const char* kind, long long start, long long dur, const std::string& fields = {}) {
  char head[96];
  std::snprintf(head, sizeof head, "%s %lld %lld", kind, start, dur);
  std::string line = head;
  if (!fields.empty()) {
    line += ' ';
    line += fields;
  }
  // The line is built before the lock is taken, so threads hold each other up only for the append.
  std::lock_guard lock(g_mutex);
  g_lines.push_back(std::move(line));
}

// Swaps the pending lines out under the lock and writes them after letting go, so a slow disk
// never blocks a thread that is inside note.
void flush() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(g_mutex);
    lines.swap(g_lines);
  }
  if (g_out == nullptr) {
    return;
  }
  for (const auto& l : lines) {
    std::fputs(l.c_str(), g_out);
    std::fputc('\n', g_out);
  }
  std::fflush(g_out);
}

// Tests g_active first, so an inactive process is spared the gettid call.
bool on_main() {
  return g_active && gettid() == g_main_tid;
}

// RTLD_NEXT looks past this library to the next definition of the name. An ordinary lookup could
// find the wrapper itself, which would then call itself without end. Each wrapper keeps the result
// in a static, so the search happens once.
template <typename F> F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Finds the shared object that contains the address and drops its directories:
// "/usr/lib/libgtk-3.so.0" becomes "libgtk-3.so.0". The "?" for an unknown address keeps the field
// count of a line constant.
std::string library_of(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    return "?";
  }
  const char* slash = std::strrchr(info.dli_fname, '/');
  return slash != nullptr ? slash + 1 : info.dli_fname;
}

// dladdr knows only dynamic symbols, so a function that is not exported may come out as "?", and
// C++ names stay mangled.
std::string symbol_of(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_sname == nullptr) {
    return "?";
  }
  return info.dli_sname;
}

// whisper.cpp computes on OpenMP: its parallel regions show when the worker threads run.
using ParallelFn = void (*)(void*);
// Guards the span below, which is extended by the threads that start parallel regions and closed
// by the writer thread as well.
std::mutex g_omp_mutex;
// Zero means that no span is open.
long long g_omp_start = 0;
long long g_omp_end = 0;
unsigned g_omp_threads = 0;

// The caller must hold g_omp_mutex. note then takes g_mutex, so the two are locked in that order;
// taking them the other way round elsewhere could deadlock.
void close_omp_span() {
  note("omp", g_omp_start, g_omp_end - g_omp_start, std::to_string(g_omp_threads));
  g_omp_start = 0;
}

// Closes a span after 5 ms of quiet even if no further region starts; otherwise the end of a
// computation would go unwritten until the next one began.
void close_quiet_omp_span() {
  std::lock_guard lock(g_omp_mutex);
  if (g_omp_start != 0 && now_us() - g_omp_end > 5000) {
    close_omp_span();
  }
}

// ---- the loop itself ---------------------------------------------------------------------------

GPollFunc g_default_poll = nullptr;
// Zero until the first poll has returned, so that the first entry does not report the program's
// start-up as an iteration.
long long g_last_return = 0;
SchedStat g_at_return;

// Stands in for the default context's poll function, so the time from one return to the next entry
// is dispatching and the time inside is polling. A return at 5000000 followed by an entry at
// 5003200 writes "iter 5000000 3200" and the two schedstat differences.
gint probe_poll(GPollFD* fds, guint n, gint timeout) {
  const long long enter = now_us();
  const SchedStat at_enter = sched_now();
  if (g_last_return != 0 && enter - g_last_return >= 1000) {
    note("iter", g_last_return, enter - g_last_return,
         std::to_string(at_enter.cpu_us - g_at_return.cpu_us) + " " +
             std::to_string(at_enter.wait_us - g_at_return.wait_us));
  }
  const gint rc = g_default_poll(fds, n, timeout);
  g_last_return = now_us();
  g_at_return = sched_now();
  // Sleeping in poll does not raise the run-queue counter; it grows only while the thread is ready
  // and has no CPU. Its growth across the call therefore shows a late wake-up, which the poll's
  // duration cannot, as that includes idle time.
  const long long wait = g_at_return.wait_us - at_enter.wait_us;
  if (wait >= 1000) {
    note("poll", enter, g_last_return - enter, std::to_string(wait));
  }
  return rc;
}

// Runs while the library is being loaded, before main, so the current thread is the main thread
// and the poll function is replaced before the loop first turns.
__attribute__((constructor)) void start_probe() {
  const char* exe = std::getenv("TESSIVO_LOOP_PROBE_EXE");
  const char* out = std::getenv("TESSIVO_LOOP_PROBE_OUT");
  if (out == nullptr ||
      std::strcmp(program_invocation_short_name, exe != nullptr ? exe : "Tessivo") != 0) {
    return;
  }
  // The process id keeps runs apart: an output of /tmp/x in process 4242 goes to /tmp/x.4242.
  const std::string path = std::string(out) + "." + std::to_string(getpid());
  g_out = std::fopen(path.c_str(), "w");
  if (g_out == nullptr) {
    return;
  }
  g_main_tid = gettid();
  // thread-self is resolved when the file is opened, so this must happen on the main thread; the
  // descriptor keeps reporting on that thread afterwards.
  g_schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  GMainContext* context = g_main_context_default();
  // The original function has to be saved before it is replaced, because probe_poll does its real
  // polling through it.
  g_default_poll = g_main_context_get_poll_func(context);
  g_main_context_set_poll_func(context, probe_poll);
  g_active = true;
  // Writes every 200 ms on a thread of its own, which keeps file output off the loop being
  // measured. It never ends, so it is detached rather than joined.
  std::thread([] {
    for (;;) {
      g_usleep(200000);
      close_quiet_omp_span();
      flush();
    }
  }).detach();
  // Writes the lines gathered since the thread's last round when the process exits normally.
  std::atexit(flush);
}

// ---- closures run on the loop ------------------------------------------------------------------

struct Posted {
  GSourceFunc function;
  gpointer data;
  GDestroyNotify notify;
  long long posted;
  // Callers pass string literals, so the pointer stays valid without a copy.
  const char* kind;
  // Empty for an invoke closure, otherwise "library symbol"; run_posted tells the two cases apart
  // by this.
  std::string origin;
};

// Runs the caller's function and times it. An invoke closure is noted however short it was, with
// its wait: posted at 1000 and started at 1450 gives 450. Idle and timeout closures are noted from
// 1 ms up, with their origin, so that frequent short ones do not flood the output.
gboolean run_posted(gpointer p) {
  auto* posted = static_cast<Posted*>(p);
  const long long start = now_us();
  const gboolean again = posted->function(posted->data);
  const long long dur = now_us() - start;
  if (on_main() && (posted->origin.empty() || dur >= 1000)) {
    note(posted->kind, start, dur,
         posted->origin.empty() ? std::to_string(start - posted->posted) : posted->origin);
  }
  // The caller's own answer decides whether GLib keeps the source; a repeating one comes back with
  // the same Posted.
  return again;
}

// Passed to GLib even when the caller gave no notify, since the Posted itself must be freed. The
// caller's notify runs first, while its data pointer can still be read.
void free_posted(gpointer p) {
  auto* posted = static_cast<Posted*>(p);
  if (posted->notify != nullptr) {
    posted->notify(posted->data);
  }
  delete posted;
}

Posted* wrap(const char* kind, GSourceFunc function, gpointer data, GDestroyNotify notify,
             const void* caller) {
  std::string origin;
  // Invoke closures are reported by their wait, so the symbol lookups are skipped and origin stays
  // empty.
  if (std::strcmp(kind, "invoke") != 0) {
    origin = library_of(caller) + " " + symbol_of(reinterpret_cast<const void*>(function));
  }
  return new Posted{function, data, notify, now_us(), kind, std::move(origin)};
}

// ---- the script-message handler ----------------------------------------------------------------

using MessageHandler = gboolean (*)(gpointer, gpointer, gpointer, gpointer);

struct Handler {
  MessageHandler handler;
  gpointer data;
};

// Takes the original handler's place and passes its own data through. Comparing the wall time with
// the CPU field shows how long the handler was blocked or off the CPU.
gboolean timed_handler(gpointer manager, gpointer value, gpointer reply, gpointer p) {
  auto* h = static_cast<Handler*>(p);
  const long long start = now_us();
  const long long cpu = thread_cpu_us();
  const gboolean handled = h->handler(manager, value, reply, h->data);
  note("msg", start, now_us() - start, std::to_string(thread_cpu_us() - cpu));
  // WebKit uses this result to learn whether the message was handled, so it must be forwarded
  // unchanged.
  return handled;
}

} // namespace

extern "C" {

// g_signal_connect is a macro over this function, so wrapping it here catches the ordinary
// connections too.
gulong g_signal_connect_data(gpointer instance, const gchar* detailed_signal, GCallback c_handler,
                             gpointer data, GClosureNotify destroy_data,
                             GConnectFlags connect_flags) {
  static auto next = real<decltype(&g_signal_connect_data)>("g_signal_connect_data");
  // A swapped connection passes the user data first, which would not fit timed_handler's argument
  // order, so those go through untouched.
  if (g_active && detailed_signal != nullptr &&
      std::strcmp(detailed_signal, "script-message-with-reply-received::tessivo") == 0 &&
      (connect_flags & G_CONNECT_SWAPPED) == 0) {
    auto* h = new Handler{reinterpret_cast<MessageHandler>(c_handler), data};
    return next(instance, detailed_signal, reinterpret_cast<GCallback>(timed_handler), h, nullptr,
                connect_flags);
  }
  return next(instance, detailed_signal, c_handler, data, destroy_data, connect_flags);
}

void g_main_context_invoke_full(GMainContext* context, gint priority, GSourceFunc function,
                                gpointer data, GDestroyNotify notify) {
  static auto next = real<decltype(&g_main_context_invoke_full)>("g_main_context_invoke_full");
  if (!g_active) {
    return next(context, priority, function, data, notify);
  }
  // The caller's data and notify travel inside the Posted, so GLib sees only the probe's function
  // and its matching free function.
  next(context, priority, run_posted, wrap("invoke", function, data, notify, nullptr), free_posted);
}

guint g_idle_add_full(gint priority, GSourceFunc function, gpointer data, GDestroyNotify notify) {
  static auto next = real<decltype(&g_idle_add_full)>("g_idle_add_full");
  if (!g_active) {
    return next(priority, function, data, notify);
  }
  // The return address lies in the code that called this function, which is how the origin names
  // the library that added the source.
  return next(priority, run_posted,
              wrap("idle", function, data, notify, __builtin_return_address(0)), free_posted);
}

// GLib's own version need not come back through the wrapper above, so it is replaced too, with the
// same default priority and no notify.
guint g_idle_add(GSourceFunc function, gpointer data) {
  return g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, function, data, nullptr);
}

guint g_timeout_add_full(gint priority, guint interval, GSourceFunc function, gpointer data,
                         GDestroyNotify notify) {
  static auto next = real<decltype(&g_timeout_add_full)>("g_timeout_add_full");
  if (!g_active) {
    return next(priority, interval, function, data, notify);
  }
  return next(priority, interval, run_posted,
              wrap("timeout", function, data, notify, __builtin_return_address(0)), free_posted);
}

// Replaced for the same reason as g_idle_add, using the default priority of timeouts.
guint g_timeout_add(guint interval, GSourceFunc function, gpointer data) {
  return g_timeout_add_full(G_PRIORITY_DEFAULT, interval, function, data, nullptr);
}

GBytes* jsc_value_to_string_as_bytes(gpointer value) {
  static auto next = real<GBytes* (*)(gpointer)>("jsc_value_to_string_as_bytes");
  const long long start = now_us();
  const long long cpu = thread_cpu_us();
  GBytes* bytes = next(value);
  // Taken straight after the call, so the probe's own string work is not counted as conversion
  // cost.
  const long long cpu_used = thread_cpu_us() - cpu;
  if (on_main() && bytes != nullptr) {
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    note("tostr", start, now_us() - start, std::to_string(size) + " " + std::to_string(cpu_used));
    // The benchmark brackets what it measures with calls that carry a mark.
    const std::string_view head(text, size < 256 ? size : 256);
    constexpr std::string_view key = "\"__probe_mark__\":\"";
    if (auto at = head.find(key); at != std::string_view::npos) {
      const auto name = head.substr(at + key.size());
      // The name runs up to the next quote, so a value of "open" writes the name open. If no quote
      // falls within the searched bytes, the rest of them is taken.
      note("mark", start, 0, std::string(name.substr(0, name.find('"'))));
    }
  }
  return bytes;
}

gpointer jsc_value_new_string(gpointer context, const char* text) {
  static auto next = real<gpointer (*)(gpointer, const char*)>("jsc_value_new_string");
  const long long start = now_us();
  gpointer value = next(context, text);
  if (on_main()) {
    // The length is measured after the timed call, and a null text counts as 0 bytes.
    note("newstr", start, now_us() - start,
         std::to_string(text != nullptr ? std::strlen(text) : 0));
  }
  return value;
}

// Success and error replies write the same "reply" kind, so the output shows when an answer went
// out but not which sort it was.
void webkit_script_message_reply_return_value(gpointer reply, gpointer value) {
  static auto next = real<void (*)(gpointer, gpointer)>("webkit_script_message_reply_return_value");
  const long long start = now_us();
  next(reply, value);
  if (on_main()) {
    note("reply", start, now_us() - start);
  }
}

void webkit_script_message_reply_return_error_message(gpointer reply, const char* message) {
  static auto next =
      real<void (*)(gpointer, const char*)>("webkit_script_message_reply_return_error_message");
  const long long start = now_us();
  next(reply, message);
  if (on_main()) {
    note("reply", start, now_us() - start);
  }
}

void webkit_web_view_evaluate_javascript(gpointer view, const char* script, gssize length,
                                         const char* world, const char* source_uri,
                                         gpointer cancellable, gpointer callback,
                                         gpointer user_data) {
  static auto next =
      real<void (*)(gpointer, const char*, gssize, const char*, const char*, gpointer, gpointer,
                    gpointer)>("webkit_web_view_evaluate_javascript");
  const long long start = now_us();
  next(view, script, length, world, source_uri, cancellable, callback, user_data);
  if (on_main()) {
    // A negative length tells WebKit that the script ends at its NUL, so its size has to be
    // counted here.
    note("eval", start, now_us() - start,
         std::to_string(length >= 0 ? static_cast<size_t>(length) : std::strlen(script)));
  }
}

// GCC turns an OpenMP parallel region into this call, which returns when the whole team is done,
// so start and end enclose the region. There is no main-thread test, because the computing happens
// on other threads.
void GOMP_parallel(ParallelFn fn, void* data, unsigned num_threads, unsigned flags) {
  static auto next = real<void (*)(ParallelFn, void*, unsigned, unsigned)>("GOMP_parallel");
  if (!g_active) {
    return next(fn, data, num_threads, flags);
  }
  const long long start = now_us();
  next(fn, data, num_threads, flags);
  const long long end = now_us();
  std::lock_guard lock(g_omp_mutex);
  // With the last region ending at 100000, one starting at 103000 joins the span, while one
  // starting at 106000 writes the old span out and opens a new one.
  if (g_omp_start != 0 && start - g_omp_end > 5000) {
    close_omp_span();
  }
  if (g_omp_start == 0) {
    g_omp_start = start;
  }
  g_omp_end = end;
  // A merged span reports the thread count asked for by its last region.
  g_omp_threads = num_threads;
}

} // extern "C"
