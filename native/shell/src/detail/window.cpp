// The window "main" and its web view: the app scheme, the command bridge's native end, the
// navigation and permission policies, downloads and the automation hooks.
#include "../bridge_message.h"
#include "color_scheme.h"
#include "first_paint.h"
#include "font_families.h"
#include "shell_app.h"

#include <cstdio>
#include <libsoup/soup.h>

namespace tessivo::shell::detail {

std::string_view bridge_script();

namespace {

// The signal name in create_window ends in this same word, and the two must stay equal or messages
// reach no handler.
constexpr const char* bridge_channel = "tessivo";
constexpr const char* token_placeholder = "@TESSIVO_BRIDGE_TOKEN@";

// GLib hands back the bare pointer given at connect time, so every callback here must be connected
// with a ShellApp pointer, not one to its base class.
ShellApp* app_of(gpointer data) {
  return static_cast<ShellApp*>(data);
}

/** Runs `source` in the top frame at document start, before the page's own scripts. */
void add_start_script(WebKitUserContentManager* content, const std::string& source) {
  // Top frame only, so a frame inside the page does not receive the bridge script or its token.
  // The manager keeps its own reference to the script.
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
  if (app->is_own_uri(uri) && app->context().assets) {
    // An empty path asks for "/", so both spellings of the root reach the same asset.
    asset = app->context().assets(path != nullptr && path[0] != '\0' ? path : "/");
  }
  if (!asset) {
    g_autoptr(GError) error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  // The text is moved to the heap so that WebKit can read it after this function returns. The
  // GBytes points into it, and free_string deletes it with the last reference.
  auto* body = new std::string(std::move(asset->bytes));
  const auto size = static_cast<gint64>(body->size());
  g_autoptr(GBytes) bytes =
      g_bytes_new_with_free_func(body->data(), body->size(), free_string, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // The response takes ownership of these headers below, so they are not freed here.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  // A prefix test, so "text/html; charset=utf-8" counts as well. The asset's key selects the
  // policy that carries that page's own inline script hashes.
  if (asset->content_type.rfind("text/html", 0) == 0) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                app->csp_for(asset->key).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// The page's postMessage(text) => one Invocation whose answer settles the page's promise. Only
// the copy out of the script value happens here; the bridge thread reads the message.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  ShellApp* app = app_of(data);
  const char* view_uri = app->view() != nullptr ? webkit_web_view_get_uri(app->view()) : nullptr;
  // A message is taken only while the view shows one of our pages and only as a string; otherwise
  // the page's promise is rejected at once.
  if (view_uri == nullptr || !app->is_own_uri(view_uri) || !jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, caller_not_allowed);
    return TRUE;
  }
  std::shared_ptr<GBytes> text(jsc_value_to_string_as_bytes(message), g_bytes_unref);
  // The answer comes after this handler has returned, so the reply needs a reference of its own,
  // and so does the context, which is only borrowed from the message.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  // Exactly one of the two runs, and it releases the reply and the context.
  auto respond = [reply, js](const Result<Json>& result) {
    std::string reply_text = encode_bridge_reply(result);
    post_to_main([reply, js, reply_text = std::move(reply_text)] {
      g_autoptr(JSCValue) value = jsc_value_new_string(js, reply_text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };
  // The same hand-over as `respond`, but the page's promise is rejected with the text.
  auto refuse = [reply, js](std::string error) {
    post_to_main([reply, js, error = std::move(error)] {
      webkit_script_message_reply_return_error_message(reply, error.c_str());
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };
  app->receive_bridge_message(std::move(text), std::move(respond), std::move(refuse));
  return TRUE;
}

// Only our own pages load inside the view; the page opens anything else through the opener.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  ShellApp* app = app_of(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Ignoring the decision stops the new window, and TRUE tells WebKit that it has been dealt
    // with.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* req = webkit_navigation_action_get_request(action);
    const std::string uri = webkit_uri_request_get_uri(req);
    const bool allowed = app->is_own_uri(uri) || uri == "about:blank" ||
                         (uri.rfind("blob:", 0) == 0 && app->is_own_uri(uri.substr(5)));
    if (!allowed) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // FALSE leaves the decision to WebKit's default, which lets the navigation go on.
    return FALSE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* res = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(res)) {
      // What the view cannot display becomes a download and continues in on_download_started.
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
  const bool own = uri != nullptr && app->is_own_uri(uri);
  if (own && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // A request for microphone and camera together is refused whole; it is not cut down to the
    // microphone.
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
  if (GtkWindow* window = app_of(data)->window()) {
    // Destroying the window sends no "delete-event", so this path does not wait for the page as
    // request_quit does: on_window_destroy ends the loop directly.
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

// The user closing the window ends the program after the page has written what it still holds.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  app_of(data)->request_quit(0);
  return TRUE; // the window stays until the loop ends
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Only a committed load has replaced the old document. Before that the navigation may still fail
  // and leave the old page, with its listeners, in place.
  if (event == WEBKIT_LOAD_COMMITTED) {
    app_of(data)->page_replaced();
  }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  // A dead page cannot answer, so the listener count is cleared and a quit ends at once instead of
  // waiting out the timer.
  app_of(data)->page_replaced();
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  app_of(data)->remember_button_press(event);
  // FALSE passes the press on, so the page still receives its click.
  return FALSE;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  ShellApp* app = app_of(data);
  std::string destination;
  // A scripted answer replaces the dialog. One that is not a string leaves the destination empty,
  // which cancels the download as closing the dialog would.
  if (auto scripted = app->take_dialog_answer()) {
    if (scripted->is_string()) {
      destination = scripted->get<std::string>();
    }
  } else {
    g_autoptr(GtkFileChooserNative) chooser = gtk_file_chooser_native_new(
        nullptr, app->window(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    gtk_file_chooser_set_current_folder(fc, app->dirs().download.c_str());
    if (suggested != nullptr) {
      gtk_file_chooser_set_current_name(fc, suggested);
    }
    // Blocks here in a nested main loop until the user answers, so other main-loop work can run
    // meanwhile.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      g_autofree gchar* file = gtk_file_chooser_get_filename(fc);
      if (file != nullptr) {
        destination = file;
      }
    }
  }
  // Only an absolute path is accepted; an empty one means that nothing was chosen.
  if (destination.empty() || destination[0] != '/') {
    webkit_download_cancel(download);
    return TRUE;
  }
  g_autofree gchar* uri = g_filename_to_uri(destination.c_str(), nullptr, nullptr);
  // The dialog has already asked about replacing a file. Without this WebKit would refuse a
  // destination that exists.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  ShellApp* app = app_of(data);
  // Downloads come from our page only.
  if (webkit_download_get_web_view(download) != app->view()) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), app);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  // WebDriver is given the window's existing view, not a new one. It must have been created with
  // "is-controlled-by-automation", as create_window does in automation mode.
  return app_of(data)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  ShellApp* app = app_of(data);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->context().identity.product_name.c_str());
  webkit_application_info_set_version(info, 0, 2, 1);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  // Both pointers are cleared first: emit, has_window and start_dragging test them and then do
  // nothing with a destroyed widget.
  app_of(data)->window_destroyed();
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

GdkPixbuf* pixbuf_of(const Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
    return nullptr;
  }
  // The pixels are copied, because the window keeps the pixbuf longer than the icon passed in may
  // live.
  g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                   icon.width * 4);
}

// Every size the desktop may draw, from the same drawing; the default icon when none is given.
void set_window_icons(GtkWindow* window, const Context& ctx) {
  GList* list = nullptr;
  // Both branches yield a vector of their own, which lives until the loop ends. An icon with
  // invalid pixels is skipped and the rest are still used.
  for (const Icon& icon :
       ctx.window_icons.empty() ? std::vector<Icon>{ctx.default_icon} : ctx.window_icons) {
    if (GdkPixbuf* pixbuf = pixbuf_of(icon)) {
      list = g_list_append(list, pixbuf);
    }
  }
  if (list != nullptr) {
    gtk_window_set_icon_list(window, list);
  }
  // The window holds its own references by now, so ours are dropped together with the list.
  g_list_free_full(list, g_object_unref);
}

gboolean on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  app_of(data)->request_quit(0);
  // TRUE marks the key as handled, so it goes no further.
  return TRUE;
}

// Ctrl+Q quits as the tray's menu does, wherever the focus is in the page.
void add_quit_key(GtkWindow* window, ShellApp* app) {
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new(G_CALLBACK(on_quit_key), app, nullptr));
  gtk_window_add_accel_group(window, keys);
  // The window keeps the group alive from here on.
  g_object_unref(keys);
}

} // namespace

// The order matters: the scheme and the start scripts come before the view, the view's handlers
// before the load. Whatever fails is returned as an error before any page is loaded.
Result<void> ShellApp::create_window(FontFamiliesListing& font_families) {
  // Started first, so the desktop's answer is in before the page paints.
  follow_desktop_color_scheme();
  // Site data is kept with the application's own data, while the cache goes to the user's cache
  // folder, where it can be deleted without losing anything.
  const std::string data_dir = m_dirs.app_data + "/webview";
  const std::string cache_dir =
      std::string(g_get_user_cache_dir()) + "/" + m_ctx.identity.identifier;
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  m_web_context = webkit_web_context_new_with_website_data_manager(data);
  if (m_web_context == nullptr) {
    return make_error("failed to create the web context");
  }

  webkit_web_context_register_uri_scheme(m_web_context, "app", on_app_scheme_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_web_context);
  // Pages of a custom scheme are not a secure context by default, and WebKit offers features such
  // as microphone capture only to secure ones.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  g_signal_connect(m_web_context, "download-started", G_CALLBACK(on_download_started), this);
  if (m_options.automation) {
    webkit_web_context_set_automation_allowed(m_web_context, TRUE);
    g_signal_connect(m_web_context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  std::string script(bridge_script());
  // Puts this run's token into a copy of the script. Only the first placeholder is replaced, and a
  // script without one would make replace throw std::out_of_range.
  script.replace(script.find(token_placeholder), std::string(token_placeholder).size(), m_token);
  add_start_script(content, script);
  // In the manager before the view exists, so the first document surely gets it.
  if (auto families = font_families.within(std::chrono::milliseconds(100))) {
    add_start_script(content, font_families_script(*families));
  }
  // Connected before the handler is registered, so no message can arrive while nobody listens.
  g_signal_connect(content, "script-message-with-reply-received::tessivo",
                   G_CALLBACK(on_bridge_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_channel,
                                                                         nullptr);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mediasource(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, m_options.dev);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, m_options.automation);
  // Tests have no sound card: WebKit's synthetic microphone and camera stand in for them.
  if (m_options.automation && m_options.mock_media) {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }

  // The context, the content manager and the automation flag can be set only while the view is
  // being constructed, hence g_object_new with properties.
  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context,
                                        "user-content-manager", content, "settings", settings,
                                        "is-controlled-by-automation",
                                        m_options.automation ? TRUE : FALSE, nullptr));
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(m_view, "create", G_CALLBACK(on_create_web_view), this);
  g_signal_connect(m_view, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  if (const char* report = std::getenv("TESSIVO_REPORT_FIRST_PAINT");
      report != nullptr && std::string(report) == "1") {
    report_first_paint(m_view);
  }

  const WindowConfig& wc = m_ctx.window;
  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (m_window == nullptr) {
    return make_error("failed to create window " + wc.label);
  }
  const std::string title = m_options.dev ? wc.title + " Dev" : wc.title;
  gtk_window_set_title(m_window, title.c_str());
  gtk_window_set_default_size(m_window, wc.width, wc.height);
  gtk_window_set_resizable(m_window, wc.resizable);
  if (wc.min_width > 0 || wc.min_height > 0) {
    // The minimum is set on the view, and the window cannot shrink below what its child asks for.
    gtk_widget_set_size_request(GTK_WIDGET(m_view), wc.min_width, wc.min_height);
  }
  set_window_icons(m_window, m_ctx);
  add_quit_key(m_window, this);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  // "delete-event" is the user's wish to close and starts the quit; "destroy" reports that the
  // window is really going and ends the loop.
  g_signal_connect(m_window, "delete-event", G_CALLBACK(on_window_delete), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(on_window_destroy), this);

  const std::string url =
      !m_ctx.dev_url.empty() ? m_ctx.dev_url
      : wc.url.rfind("app://", 0) == 0
          ? wc.url
          : "app://localhost/" + (wc.url.empty() || wc.url[0] != '/' ? wc.url : wc.url.substr(1));
  // Loaded only after the handlers are connected, so that the first navigation passes through
  // on_decide_policy too.
  webkit_web_view_load_uri(m_view, url.c_str());
  gtk_widget_show_all(GTK_WIDGET(m_window));
  gtk_window_present(m_window);
  return {};
}

} // namespace tessivo::shell::detail
