/*
 * Logs to stderr how long after process start the view first painted. It waits for the load to
 * finish, runs a script that resolves after two animation frames, and then compares the boot-time
 * clock with the start time the kernel recorded for the process.
 */
#include "first_paint.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tessivo::shell::detail {

namespace {

void on_painted(GObject* view, GAsyncResult* result, gpointer) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::fprintf(stderr, "[shell] first paint %.0f ms after process start\n",
               ms_since_process_start());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) {
    return;
  }
  // Later loads are not reported. The match is on function and data together, so the null here
  // must equal the data given to g_signal_connect.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  // Two animation frames: the first is scheduled before painting, the second after it.
  static const char* body =
      "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));";
  webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_painted, nullptr);
}

} // namespace

double ms_since_process_start() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 22 (start time in clock ticks since boot) follows the parenthesised command name.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  // The text after the name begins at field 3, so twenty reads leave field 22 in `field`.
  // Searching for the last ')' matters because the command name may itself contain spaces or
  // parentheses.
  for (int i = 3; i <= 22 && rest >> field; ++i) {
  }
  // With 100 ticks a second, a start of 12345 is 123.45 s; a clock reading of 124.05 s then gives
  // 600 ms. CLOCK_BOOTTIME is needed because, like the start time, it counts time spent suspended.
  const double start_s = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - start_s) *
         1000.0;
}

void report_first_paint(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace tessivo::shell::detail
