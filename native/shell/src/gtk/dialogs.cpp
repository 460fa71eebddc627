/*
 * Turns the page's open, save and message commands into native GTK dialogs without blocking the
 * main thread. The command function returns as soon as the dialog is shown, and the page's call
 * stays pending until a response callback resolves it. What the callback needs is copied to the
 * heap and travels as signal data; the callback frees it along with the dialog. A scripted answer
 * from the router, when there is one, resolves the call at once and no dialog is built.
 */
#include "dialogs.h"

#include "shell_app.h"

#include <filesystem>
#include <memory>

namespace tessivo::shell::detail {

namespace {

// A list of file names the chooser handed over, freed with the names.
struct FreeNames {
  void operator()(GSList* names) const { g_slist_free_full(names, g_free); }
};

// Outlives run_dialog_command: allocated there, deleted by on_chooser_response. It keeps
// `multiple` because that decides the shape of the answer, an array or a single string.
struct PendingChooser {
  Invocation call;
  bool multiple;
};

// A missing key and a value of another type both give an empty string, which callers treat as "not
// set".
std::string str_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts: the string "true" or the number 1 reads as false.
bool bool_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Each extension comes without its dot and becomes a glob, so "md" gives "*.md". Malformed entries
// are skipped rather than failing the whole command.
void add_filters(GtkFileChooser* chooser, const Json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) {
    return;
  }
  for (const auto& f : *filters) {
    if (!f.is_object()) {
      continue;
    }
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, str_option(f, "name").c_str());
    if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array()) {
      for (const auto& e : *exts) {
        if (e.is_string()) {
          gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
        }
      }
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to unref
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An existing directory is just opened. Otherwise the path is split: "/home/u/notes.md" opens
// /home/u if that exists, then a save prefills "notes.md" even when no such file exists, while an
// open selects the file only if it does.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
  if (path.empty()) {
    return;
  }
  // The error_code overloads report an unreadable path as false instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  const std::filesystem::path p(path);
  if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  }
  if (save) {
    gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
  } else if (std::filesystem::exists(p, ec)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// Resolves with null on cancel, a path string for a single choice, or an array of paths when
// `multiple` was asked for, even if just one file was picked.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingChooser*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (pending->multiple) {
      result = Json::array();
      const std::unique_ptr<GSList, FreeNames> files(gtk_file_chooser_get_filenames(chooser));
      for (GSList* f = files.get(); f != nullptr; f = f->next) {
        result.push_back(static_cast<const char*>(f->data));
      }
    } else {
      g_autofree gchar* file = gtk_file_chooser_get_filename(chooser);
      if (file != nullptr) {
        result = file;
      }
    }
  }
  pending->call.resolve(std::move(result));
  delete pending;
  // Drops the reference gtk_file_chooser_native_new returned; a native chooser is not a widget, so
  // no toplevel list owns it.
  g_object_unref(dialog);
}

// The response id is ignored: OK and closing the window both resolve with null.
void on_message_response(GtkDialog* dialog, gint, gpointer data) {
  auto* call = static_cast<Invocation*>(data);
  call->resolve(nullptr);
  delete call;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

} // namespace

bool run_dialog_command(ShellApp& app, const std::string& command, const Invocation& call) {
  const Json& args = call.args();
  if (command != "open" && command != "save" && command != "message") {
    return false;
  }
  // Taken after the command check, so an unknown command does not use up an answer. A message does
  // use one up, but still resolves with null as the real box would.
  if (auto scripted = app.router().take_dialog_answer()) {
    call.resolve(command == "message" ? Json(nullptr) : std::move(*scripted));
    return true;
  }
  if (command == "message") {
    auto text = args.find("message");
    const std::string message =
        text != args.end() && text->is_string() ? text->get<std::string>() : std::string();
    const std::string kind = str_option(args, "kind");
    const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                                : kind == "warning" ? GTK_MESSAGE_WARNING
                                                    : GTK_MESSAGE_INFO;
    // The text is passed as an argument to "%s", so a percent sign in it is shown literally
    // instead of being read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(app.main_window().window(), GTK_DIALOG_MODAL, type,
                                               GTK_BUTTONS_OK, "%s", message.c_str());
    const std::string title = str_option(args, "title");
    gtk_window_set_title(GTK_WINDOW(dialog), title.empty()
                                                 ? app.context().identity.product_name.c_str()
                                                 : title.c_str());
    // `call` is a reference and the response arrives after this function has returned, hence the
    // heap copy that on_message_response deletes.
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new Invocation(call));
    gtk_widget_show_all(dialog);
    return true;
  }

  auto it = args.find("options");
  // Missing or malformed options become an empty object, so the helpers below fall back to their
  // defaults: a single-file chooser with no filters.
  const Json options = it != args.end() && it->is_object() ? *it : Json::object();
  const bool save = command == "save";
  // A save ignores "directory" and "multiple"; its answer is therefore a single path or null.
  const bool directory = !save && bool_option(options, "directory");
  const bool multiple = !save && bool_option(options, "multiple");
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = str_option(options, "title");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                  app.main_window().window(), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  add_filters(chooser, options);
  apply_default_path(chooser, str_option(options, "defaultPath"), save);
  auto* pending = new PendingChooser{call, multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return true;
}

} // namespace tessivo::shell::detail
