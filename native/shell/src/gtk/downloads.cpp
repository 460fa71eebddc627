/*
 * Decides for each download of a web context whether it may proceed and where it is written. The
 * start handler cancels downloads that don't belong to the main window's view and attaches the
 * destination handler to the rest. That handler takes a path from a scripted answer or a save
 * dialog, and cancels the download if it gets none.
 */
#include "downloads.h"

#include "shell_app.h"

namespace tessivo::shell::detail {

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  std::string destination;
  if (auto scripted = app->router().take_dialog_answer()) {
    if (scripted->is_string()) {
      destination = scripted->get<std::string>();
    }
  } else {
    g_autoptr(GtkFileChooserNative) chooser = gtk_file_chooser_native_new(
        nullptr, app->main_window().window(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    gtk_file_chooser_set_current_folder(fc, app->dirs().download.c_str());
    if (suggested != nullptr) {
      gtk_file_chooser_set_current_name(fc, suggested);
    }
    // Runs a nested main loop until the user answers, since the destination must be known before
    // the handler returns.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      g_autofree gchar* file = gtk_file_chooser_get_filename(fc);
      if (file != nullptr) {
        destination = file;
      }
    }
  }
  // Covers a dismissed dialog and a scripted answer that is not a string, both of which leave the
  // path empty. A relative path is refused too, because g_filename_to_uri accepts absolute ones
  // only.
  if (destination.empty() || destination[0] != '/') {
    webkit_download_cancel(download);
    return TRUE;
  }
  g_autofree gchar* uri = g_filename_to_uri(destination.c_str(), nullptr, nullptr);
  // The chooser has its own overwrite confirmation; without this flag WebKit would fail the
  // download when the file exists.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  // Downloads come from our page only.
  if (webkit_download_get_web_view(download) != app->main_window().view()) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), app);
}

} // namespace

// The handlers keep a plain pointer to `app`, so it must outlive the signals of `web_context`.
void follow_downloads(WebKitWebContext* web_context, ShellApp& app) {
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), &app);
}

} // namespace tessivo::shell::detail
