// Making the window "main" and its web view: the app scheme, the command bridge's native end,
// the navigation and permission policies, downloads and the automation hooks.
#include "color_scheme.h"
#include "core/bridge_message.h"
#include "core/font_families.h"
#include "downloads.h"
#include "first_paint.h"
#include "page_reply.h"
#include "plugins/updater/version.h"
#include "shell_app.h"

#include <cstdio>
#include <libsoup/soup.h>

namespace tessivo::shell::detail {

std::string_view bridge_script();

namespace {

constexpr const char* bridge_channel = "tessivo";
constexpr const char* token_placeholder = "@TESSIVO_BRIDGE_TOKEN@";

ShellApp* app_of(gpointer data) {
  return static_cast<ShellApp*>(data);
}

/** Runs `source` in the top frame at document start, before the page's own scripts. */
void add_start_script(WebKitUserContentManager* content, const std::string& source) {
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

void free_string(gpointer data) {
  delete static_cast<std::string*>(data);
}

// app://localhost/<path>: every file comes from the embedded front end.
void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  ShellApp* app = app_of(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Asset> asset;
  if (app->page().is_own_uri(uri) && app->context().assets) {
    asset = app->context().assets(path != nullptr && path[0] != '\0' ? path : "/");
  }
  if (!asset) {
    g_autoptr(GError) error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  auto* body = new std::string(std::move(asset->bytes));
  const auto size = static_cast<gint64>(body->size());
  g_autoptr(GBytes) bytes =
      g_bytes_new_with_free_func(body->data(), body->size(), free_string, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  if (asset->content_type.rfind("text/html", 0) == 0) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                app->page().csp_for(asset->key).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// The page's postMessage(text) => one Invocation whose answer settles the page's promise. Only
// the copy out of the script value happens here; the bridge thread reads the message.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  ShellApp* app = app_of(data);
  const char* view_uri = app->main_window().view() != nullptr
                             ? webkit_web_view_get_uri(app->main_window().view())
                             : nullptr;
  if (view_uri == nullptr || !app->page().is_own_uri(view_uri) || !jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, caller_not_allowed);
    return TRUE;
  }
  std::shared_ptr<GBytes> text(jsc_value_to_string_as_bytes(message), g_bytes_unref);
  const PageReply page_reply(reply, jsc_value_get_context(message));
  auto respond = [page_reply](const Result<Json>& result) {
    page_reply.return_value(encode_bridge_reply(result));
  };
  auto refuse = [page_reply](std::string error) { page_reply.return_error(std::move(error)); };
  app->receive_bridge_message(std::move(text), std::move(respond), std::move(refuse));
  return TRUE;
}

// Only our own pages load inside the view; the page opens anything else through the opener.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  ShellApp* app = app_of(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const std::string uri = webkit_uri_request_get_uri(req);
    // about:blank too: it would leave a white window and lose what the page still holds.
    const bool allowed = app->page().is_own_uri(uri) ||
                         (uri.rfind("blob:", 0) == 0 && app->page().is_own_uri(uri.substr(5)));
    if (!allowed) {
      std::fprintf(stderr, "[shell] navigation refused: %s\n", uri.c_str());
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* res = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(res)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The microphone for our own page; no camera, screen, location or anything else.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer data) {
  ShellApp* app = app_of(data);
  const char* uri = webkit_web_view_get_uri(view);
  const bool own = uri != nullptr && app->page().is_own_uri(uri);
  if (own && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr; // no second window, ever
}

// WebDriver closing its browsing context, or the page closing itself, closes the window.
void on_view_close(WebKitWebView*, gpointer data) {
  if (GtkWindow* window = app_of(data)->main_window().window()) {
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

// The user closing the window ends the program after the page has written what it still holds.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  app_of(data)->lifecycle().request_quit(0);
  return TRUE; // the window stays until the loop ends
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    app_of(data)->lifecycle().page_replaced();
    app_of(data)->land_writes_of_page_gone();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // Which page the window shows, for the log of a crash and its recovery.
    const char* uri = webkit_web_view_get_uri(view);
    std::fprintf(stderr, "[shell] page loaded: %s\n", uri != nullptr ? uri : "");
  }
}

/** The address the window opens: the development server's, or the app scheme's entry page. */
std::string page_uri(const Context& ctx) {
  const WindowConfig& wc = ctx.window;
  if (!ctx.dev_url.empty()) {
    return ctx.dev_url;
  }
  if (wc.url.rfind("app://", 0) == 0) {
    return wc.url;
  }
  return "app://localhost/" + (wc.url.empty() || wc.url[0] != '/' ? wc.url : wc.url.substr(1));
}

// Without this the window keeps showing the dead page and everything typed goes nowhere. Any
// load starts a new web process; the page reopens its boards from their files.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  ShellApp* app = app_of(data);
  app->lifecycle().page_replaced();
  if (app->lifecycle().quitting()) {
    // A page that ends with the program (the display gone, say) is not started again, nor
    // waited for: the shell writes what it handed over.
    app->lifecycle().quit_ready();
    return;
  }
  const std::string uri = page_uri(app->context());
  const auto step = app->page_recovery().on_crash(PageRecovery::Clock::now());
  std::fprintf(stderr, "[shell] the web process ended (%s): %s\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed",
               step == PageRecovery::Step::Reload ? "reloading the page" : "explaining");
  if (step == PageRecovery::Step::Reload) {
    // The development server's address may carry its own query; only ours gets the mark.
    const std::string again = uri.find('?') != std::string::npos ? uri : uri + k_recovered_query;
    webkit_web_view_load_uri(view, again.c_str());
    return;
  }
  webkit_web_view_load_alternate_html(view, explanation_page(uri).c_str(),
                                      (uri + "#web-process-ended").c_str(), nullptr);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  app_of(data)->main_window().remember_button_press(event);
  return FALSE;
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return app_of(data)->main_window().view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  ShellApp* app = app_of(data);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->context().identity.product_name.c_str());
  if (auto version = parse_semver(app->context().identity.version)) {
    webkit_application_info_set_version(info, version->major, version->minor, version->patch);
  }
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  app_of(data)->main_window().destroyed();
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

GdkPixbuf* pixbuf_of(const Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
    return nullptr;
  }
  g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                   icon.width * 4);
}

// Every size the desktop may draw, from the same drawing; the default icon when none is given.
void set_window_icons(GtkWindow* window, const Context& ctx) {
  GList* list = nullptr;
  for (const Icon& icon :
       ctx.window_icons.empty() ? std::vector<Icon>{ctx.default_icon} : ctx.window_icons) {
    if (GdkPixbuf* pixbuf = pixbuf_of(icon)) {
      list = g_list_append(list, pixbuf);
    }
  }
  if (list != nullptr) {
    gtk_window_set_icon_list(window, list);
  }
  g_list_free_full(list, g_object_unref);
}

gboolean on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  app_of(data)->lifecycle().request_quit(0);
  return TRUE;
}

// Ctrl+Q quits as the tray's menu does, wherever the focus is in the page.
void add_quit_key(GtkWindow* window, ShellApp* app) {
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new(G_CALLBACK(on_quit_key), app, nullptr));
  gtk_window_add_accel_group(window, keys);
  g_object_unref(keys);
}

// The web context with its own data and cache folders and the app scheme; null on failure.
WebKitWebContext* new_web_context(ShellApp& app) {
  const std::string data_dir = app.dirs().app_data + "/webview";
  const std::string cache_dir =
      std::string(g_get_user_cache_dir()) + "/" + app.context().identity.identifier;
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  if (web_context == nullptr) {
    return nullptr;
  }

  webkit_web_context_register_uri_scheme(web_context, "app", on_app_scheme_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  follow_downloads(web_context, app);
  if (app.options().automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &app);
  }
  return web_context;
}

// The bridge's script and channel, and the font families when they are listed in time.
WebKitUserContentManager* new_content_manager(ShellApp& app, FontFamiliesListing& font_families) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string script(bridge_script());
  script.replace(script.find(token_placeholder), std::string(token_placeholder).size(),
                 app.token());
  add_start_script(content, script);
  // In the manager before the view exists, so the first document surely gets it.
  if (auto families = font_families.within(std::chrono::milliseconds(100))) {
    add_start_script(content, font_families_script(*families));
  }
  g_signal_connect(content, "script-message-with-reply-received::tessivo",
                   G_CALLBACK(on_bridge_message), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_channel,
                                                                         nullptr);
  return content;
}

} // namespace

Result<void> open_main_window(ShellApp& app, FontFamiliesListing& font_families) {
  const Context& ctx = app.context();
  const Options& options = app.options();
  // Started first, so the desktop's answer is in before the page paints.
  follow_desktop_color_scheme();
  WebKitWebContext* web_context = new_web_context(app);
  if (web_context == nullptr) {
    return make_error("failed to create the web context");
  }
  g_autoptr(WebKitUserContentManager) content = new_content_manager(app, font_families);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mediasource(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, options.dev);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options.automation);
  // Tests have no sound card: WebKit's synthetic microphone and camera stand in for them.
  if (options.automation && options.mock_media) {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }

  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  app.main_window().attach(nullptr, view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &app);
  g_signal_connect(view, "create", G_CALLBACK(on_create_web_view), &app);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &app);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &app);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &app);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &app);
  if (const char* report = std::getenv("TESSIVO_REPORT_FIRST_PAINT");
      report != nullptr && std::string(report) == "1") {
    report_first_paint(view);
  }

  const WindowConfig& wc = ctx.window;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (window == nullptr) {
    return make_error("failed to create window " + wc.label);
  }
  const std::string title = options.dev ? wc.title + " Dev" : wc.title;
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, wc.width, wc.height);
  gtk_window_set_resizable(window, wc.resizable);
  if (wc.min_width > 0 || wc.min_height > 0) {
    gtk_widget_set_size_request(GTK_WIDGET(view), wc.min_width, wc.min_height);
  }
  app.main_window().attach(window, view);
  set_window_icons(window, ctx);
  add_quit_key(window, &app);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), &app);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), &app);

  webkit_web_view_load_uri(view, page_uri(ctx).c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  return {};
}

} // namespace tessivo::shell::detail
