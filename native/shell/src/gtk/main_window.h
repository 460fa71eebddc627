// The window "main" and its web view once they exist: what the shell asks of them after start.
// Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace tessivo::shell::detail {

class MainWindow {
public:
  explicit MainWindow(std::string label) : m_label(std::move(label)) {}

  /** Takes the window and its view. */
  void attach(GtkWindow* window, WebKitWebView* view);
  /** The window is gone (destroyed by GTK). */
  void destroyed();

  GtkWindow* window() const { return m_window; }
  WebKitWebView* view() const { return m_view; }

  /** True when `label` names the window and it still exists. */
  bool has(const std::string& label) const;
  /** Shows (de-iconifies) or presents the window; false when `label` names none. */
  bool show(const std::string& label);
  bool focus(const std::string& label);
  /** Shows and presents the window, if it exists (for a question the page asks). */
  void bring_forward();
  /** Closes the window as the window manager's close button would; false when it is gone. */
  bool close();
  /** Runs `script` in the page, if there is one; the result is not awaited. */
  void evaluate(const std::string& script);

  void remember_button_press(const GdkEventButton* event);
  /** Begins moving the window with the last button press; false without one. */
  bool start_dragging();
  bool always_on_top() const { return m_always_on_top; }
  void set_always_on_top(bool on);

private:
  struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };

  std::string m_label;
  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  std::unique_ptr<GdkEvent, EventFree> m_last_press;
  bool m_always_on_top = false;
};

} // namespace tessivo::shell::detail
