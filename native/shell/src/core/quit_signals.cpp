#include "quit_signals.h"

#include <csignal>
#include <glib-unix.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace tessivo::shell::detail {
namespace {

constexpr int k_quit_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The main thread starts WebKit's processes, which inherit its blocked signals: a Ctrl+C or a
// logout sent to the whole group then leaves the page alive to write. One thread of its own
// takes the signals, and GLib's handler there wakes the main loop.
void keep_off_main_thread(const std::string& thread_name) {
  static std::once_flag started;
  sigset_t quit;
  sigemptyset(&quit);
  for (int signal : k_quit_signals) {
    sigaddset(&quit, signal);
  }
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  std::call_once(started, [quit, name = thread_name.substr(0, 15)] {
    std::thread([quit, name] {
      pthread_setname_np(pthread_self(), name.c_str());
      pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
      for (;;) {
        pause();
      }
    }).detach();
  });
}

} // namespace

std::vector<guint> watch_quit_signals(GSourceFunc on_signal, gpointer data,
                                      const std::string& thread_name) {
  std::vector<guint> sources;
  for (int signal : k_quit_signals) {
    sources.push_back(g_unix_signal_add(signal, on_signal, data));
  }
  keep_off_main_thread(thread_name);
  return sources;
}

} // namespace tessivo::shell::detail
