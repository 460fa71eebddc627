/*
 * Forwards requests to one GTK window and its web view through two plain pointers. attach() sets
 * both and destroyed() clears both; the methods that call GTK or WebKit test for null first, so a
 * request outside the window's life does nothing or returns false.
 */
#include "main_window.h"

namespace tessivo::shell::detail {

void MainWindow::attach(GtkWindow* window, WebKitWebView* view) {
  m_window = window;
  m_view = view;
}

void MainWindow::destroyed() {
  m_window = nullptr;
  m_view = nullptr;
}

// show() and focus() both start here, so a foreign label and a window already gone give the same
// false.
bool MainWindow::has(const std::string& label) const {
  return m_window != nullptr && label == m_label;
}

bool MainWindow::show(const std::string& label) {
  if (!has(label)) {
    return false;
  }
  gtk_widget_show(GTK_WIDGET(m_window));
  gtk_window_deiconify(m_window);
  return true;
}

bool MainWindow::focus(const std::string& label) {
  if (!has(label)) {
    return false;
  }
  gtk_window_present(m_window);
  return true;
}

void MainWindow::bring_forward() {
  if (m_window != nullptr) {
    gtk_widget_show(GTK_WIDGET(m_window));
    gtk_window_present(m_window);
  }
}

bool MainWindow::close() {
  if (m_window == nullptr) {
    return false;
  }
  gtk_window_close(m_window);
  return true;
}

void MainWindow::evaluate(const std::string& script) {
  if (m_view != nullptr) {
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
}

void MainWindow::remember_button_press(const GdkEventButton* event) {
  // GDK owns the event only while its handler runs, hence the copy; reset() frees the previous
  // one.
  m_last_press.reset(gdk_event_copy(reinterpret_cast<const GdkEvent*>(event)));
}

bool MainWindow::start_dragging() {
  if (m_window == nullptr || m_last_press == nullptr) {
    return false;
  }
  // Only remember_button_press() fills m_last_press, which makes this cast valid.
  const auto* press = reinterpret_cast<const GdkEventButton*>(m_last_press.get());
  gtk_window_begin_move_drag(m_window, static_cast<gint>(press->button),
                             static_cast<gint>(press->x_root), static_cast<gint>(press->y_root),
                             press->time);
  return true;
}

void MainWindow::set_always_on_top(bool on) {
  // Stored even without a window: always_on_top() returns the last value asked for.
  m_always_on_top = on;
  if (m_window != nullptr) {
    gtk_window_set_keep_above(m_window, on);
  }
}

} // namespace tessivo::shell::detail
