// A bare GTK 3 + WebKitGTK 4.1 window: one web view serving a static page from the "app" scheme
// (registered secure and CORS-enabled, like Tessivo's), nothing else. The benchmarks compare
// Tessivo with it. Usage: bare_window [home|board]   (TESSIVO_AUTOMATION=1 lets WebKitWebDriver
// drive it, as it does Tessivo).
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace {

// Both pages note when their first frame was painted: two animation frames after the script ran
// (the first is scheduled before painting, the second after it), as the benchmark does for Tessivo.
const char* const painted_script =
    "<script>requestAnimationFrame(() => requestAnimationFrame(() => {"
    " window.__painted = performance.timeOrigin + performance.now(); }));</script>";

std::string home_page() {
  return std::string(
             "<!doctype html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>bare</title>"
             "<style>body{margin:0;font:14px sans-serif;background:#f6f5fb}"
             "#ready{margin:40px auto;width:320px;padding:24px;border-radius:16px;"
             "background:#fff}</style></head><body><div id=\"ready\">何を話そうか？</div>") +
         painted_script + "</body></html>";
}

// 300 labelled boxes on a grid in one transformed layer; a middle- or right-button drag pans it.
std::string board_page() {
  std::string nodes;
  for (int i = 0; i < 300; ++i) {
    // A row holds 25 boxes, so the 300 fill twelve rows: i = 27 gives x = (27 % 25) * 240 = 480
    // and y = (27 / 25) * 120 = 120, the third box of the second row.
    const int x = (i % 25) * 240;
    const int y = (i / 25) * 120;
    nodes += "<div class=\"node\" style=\"left:" + std::to_string(x) +
             "px;top:" + std::to_string(y) + "px\">ノード " + std::to_string(i + 1) + "</div>";
  }
  // The layer's inline translate(40px,40px) and the script's starting x and y must agree, or the
  // first drag would make it jump; the 0.6 scale is repeated because each move rewrites the whole
  // transform. A press stores the pointer minus the offset: pressing at clientX 100 with x = 40
  // keeps sx = 60, and moving to 130 then gives x = 70.
  return std::string(
             "<!doctype html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>bare</title>"
             "<style>html,body{margin:0;height:100%;overflow:hidden;font:13px sans-serif}"
             "#pane{position:absolute;inset:0}#layer{position:absolute;transform-origin:0 0}"
             ".node{position:absolute;width:180px;padding:10px;border:1px solid #ccd;"
             "border-radius:12px;background:#fff;box-shadow:0 2px 6px rgba(0,0,0,.12)}"
             "</style></head><body><div id=\"pane\"><div id=\"layer\" "
             "style=\"transform:translate(40px,40px) scale(0.6)\">") +
         nodes +
         "</div></div><script>"
         "const layer = document.getElementById('layer'); let x = 40, y = 40, drag = null;"
         "const pane = document.getElementById('pane');"
         "pane.addEventListener('contextmenu', (e) => e.preventDefault());"
         "pane.addEventListener('pointerdown', (e) => { if (e.button === 1 || e.button === 2) {"
         " drag = { sx: e.clientX - x, sy: e.clientY - y }; pane.setPointerCapture(e.pointerId); } "
         "});"
         "pane.addEventListener('pointermove', (e) => { if (!drag) return; x = e.clientX - drag.sx;"
         " y = e.clientY - drag.sy; layer.style.transform = `translate(${x}px,${y}px) scale(0.6)`; "
         "});"
         "pane.addEventListener('pointerup', () => { drag = null; });"
         "</script>" +
         painted_script + "</body></html>";
}

// Answers each request with the same page whatever its path, since the URI is never looked at. The
// string behind data belongs to main and has to outlive every request.
void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const std::string& page = *static_cast<std::string*>(data);
  // The stream owns a copy of the page and releases it with g_free, so it can be read after this
  // handler returns. The length counts bytes, not characters: the Japanese text takes three bytes
  // a character in UTF-8.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      g_strdup(page.c_str()), static_cast<gssize>(page.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()), "text/html");
  // The request holds its own reference to the stream by now, so only the one created here is
  // dropped.
  g_object_unref(stream);
}

// Hands the automation session the view already in the window, so the driver measures that one and
// no second view is opened.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "BareWindow");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session asks for its view through this signal, so it has to be connected before this
  // handler returns.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

} // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // gtk_init has already removed the options GTK itself understands, so argv[1] is the page name.
  // Any other word, or none, selects the home page.
  const bool board = argc > 1 && std::string(argv[1]) == "board";
  // Static because on_request is given its address and reads it for as long as the context serves
  // requests; that is also why the scheme is registered without a destroy function.
  static std::string page = board ? board_page() : home_page();
  const char* automation_env = std::getenv("TESSIVO_AUTOMATION");
  const bool automation = automation_env != nullptr && std::string(automation_env) == "1";

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "app", on_request, &page, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  // Both properties can only be given at construction, so the view is built with g_object_new
  // rather than created first and adjusted later.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 760);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // This only queues the load; on_request gets to answer once gtk_main is running.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
