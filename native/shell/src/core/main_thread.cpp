/*
 * Moves a function to the heap, has GLib run it on the default main context and deletes it
 * afterwards. Failures are logged on the way, so none reaches GLib.
 */
#include "main_thread.h"

#include <cstdio>
#include <exception>
#include <glib.h>

namespace tessivo::shell::detail {

namespace {

gboolean run_posted(gpointer data) {
  log_failures(*static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

} // namespace

void log_failures(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[shell] work on the main thread failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[shell] work on the main thread failed\n");
  }
}

void post_to_main(std::function<void()> fn) {
  auto* data = new std::function<void()>(std::move(fn));
  // When the calling thread already owns the context, GLib runs the function before this call
  // returns.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, data, free_posted);
}

} // namespace tessivo::shell::detail
