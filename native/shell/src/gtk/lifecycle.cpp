#include "lifecycle.h"

#include "core/main_thread.h"
#include "core/quit_signals.h"

#include <cstdio>
#include <gtk/gtk.h>

namespace tessivo::shell::detail {

namespace {

gboolean on_quit_signal(gpointer data) {
  log_failures([data] { static_cast<Lifecycle*>(data)->quit_on_signal(); });
  return G_SOURCE_CONTINUE;
}

void end_loop() {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

} // namespace

Lifecycle::Lifecycle(App& app, MainWindow& window, const std::string& thread_prefix)
    : m_app(app), m_window(window),
      // Logout, shutdown and Ctrl+C end the program through the same quit as its menu.
      m_signal_sources(watch_quit_signals(on_quit_signal, this, thread_prefix + "-signals")) {}

Lifecycle::~Lifecycle() {
  for (guint source : m_signal_sources) {
    g_source_remove(source);
  }
  // A quit still waiting for the page must not fire into a freed shell.
  if (m_quit_timer != 0) {
    g_source_remove(m_quit_timer);
  }
}

int Lifecycle::run_loop() {
  gtk_main();
  m_stopping = true;
  return m_exit_status;
}

void Lifecycle::request_quit(int status) {
  if (m_quit_waiting) {
    return;
  }
  m_exit_status = status;
  if (m_window.view() == nullptr || m_quit_listeners == 0 || m_stopping) {
    end_loop();
    return;
  }
  // An edit of the last moment is still waiting for its save timer: the page writes it first.
  m_quit_waiting = true;
  m_quit_timer = g_timeout_add(
      k_quit_wait_ms,
      [](gpointer data) -> gboolean {
        auto* lifecycle = static_cast<Lifecycle*>(data);
        lifecycle->m_quit_timer = 0;
        std::fputs("[shell] quit: the page did not answer in time\n", stderr);
        lifecycle->quit_ready();
        return G_SOURCE_REMOVE;
      },
      this);
  std::fputs("[shell] quit: waiting for the page to finish its writes\n", stderr);
  m_app.emit(k_quit_requested_event, nullptr);
}

void Lifecycle::request_unattended_quit() {
  m_unattended = true;
  request_quit(0);
}

void Lifecycle::quit_on_signal() {
  if (m_quit_waiting) {
    std::fputs("[shell] quit: a second signal ends the wait for the page\n", stderr);
    quit_ready();
    return;
  }
  request_quit(0);
}

void Lifecycle::quit_ready() {
  if (!m_quit_waiting) {
    return;
  }
  m_quit_waiting = false;
  if (m_quit_timer != 0) {
    g_source_remove(m_quit_timer);
    m_quit_timer = 0;
  }
  end_loop();
}

void Lifecycle::hold_quit() {
  if (!m_quit_waiting || m_quit_timer == 0 || m_unattended) {
    return;
  }
  g_source_remove(m_quit_timer);
  m_quit_timer = 0;
  // The page asks the user: its window is where they see the question.
  m_window.bring_forward();
}

void Lifecycle::note_listener(const std::string& event, bool listening) {
  if (event != k_quit_requested_event) {
    return;
  }
  if (listening) {
    ++m_quit_listeners;
  } else if (m_quit_listeners > 0) {
    --m_quit_listeners;
  }
}

} // namespace tessivo::shell::detail
