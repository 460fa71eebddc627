/*
 * Builds the page's permissions as one literal table, each row holding a group, its command names
 * and the scope entries that limit them. Two small helpers tag a pattern as a file path or as an
 * address, so that one row, as for shell's open, can mix both kinds. A row with an empty scope
 * list names commands only. The address patterns start from the constants in sites.h, so a change
 * to one of those sites also changes what may be opened here.
 */
#include "grants.h"

#include "sites.h"

namespace tessivo {
namespace {

// The pattern is stored as written: $HOME, $DOWNLOAD and $DESKTOP are not expanded here, so the
// table is the same text for every user.
shell::ScopeEntry path(std::string pattern) {
  return {shell::ScopeEntry::Kind::Path, std::move(pattern)};
}
shell::ScopeEntry url(std::string pattern) {
  return {shell::ScopeEntry::Kind::Url, std::move(pattern)};
}

} // namespace

std::vector<shell::Grant> permission_grants() {
  // The site constants are wrapped in std::string because a string_view cannot be joined to a
  // literal with +.
  return {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "shell_version", "version"},
       {}},
      {"dialog", {"message", "open", "save"}, {}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, {}},
      // The vault may live anywhere under the home folder; exports may also go to the
      // downloads and desktop folders.
      {"fs",
       {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_stamped",
        "remove", "rename", "write_text_file_unless_changed"},
       {path("$HOME/**")}},
      {"fs",
       {"open", "write", "write_file", "write_text_file"},
       {path("$HOME/**"), path("$DOWNLOAD/**"), path("$DESKTOP/**")}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"},
       {}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {}},
      {"process", {"exit", "restart"}, {}},
      {"resources", {"close"}, {}},
      {"shell",
       {"open"},
       {url(std::string(k_ollama_site) + "/*"), url(std::string(k_product_site) + "/*"),
        url(std::string(k_wikipedia_ja_site) + "/wiki/*"),
        url(std::string(k_wikipedia_en_site) + "/wiki/*"),
        url(std::string(k_search_site) + "/search?q=*"), path("$HOME/**")}},
      {"store", {"delete", "entries", "get", "keys", "load", "save", "set"}, {}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"},
       {}},
      {"updater", {"check", "download", "download_and_install", "install"}, {}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {}},
      // The shell's default set for windows, then what the title-bar drag, the
      // picture-in-picture view and the tray's "show" need.
      {"window",
       {"available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "theme",
        "title",
        "set_always_on_top",
        "set_focus",
        "set_min_size",
        "set_size",
        "show",
        "start_dragging"},
       {}},
      // The shell's own pair of commands on the protected credential storage, for the cloud
      // API keys; secrets never pass through the store or fs plugins.
      {"credentials", {"get", "set", "delete"}, {}},
  };
}

} // namespace tessivo
