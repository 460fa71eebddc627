/*
 * Builds tray icons with their menus and keeps them in a map by tray id. create() has TrayModel
 * check the config, then build_indicator() writes the icon to disk and sets up the indicator and
 * its menu; a tray enters the map only when both steps succeed. A click travels back through the
 * ids stored on the menu item to activate() and the tray's model. remove_files() deletes the icon
 * folders.
 */
#include "trays.h"

#include "core/main_thread.h"

#include <filesystem>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

namespace tessivo::shell::detail {

namespace {

void on_tray_item_activate(GtkMenuItem* item, gpointer data) {
  auto* trays = static_cast<Trays*>(data);
  const char* tray_id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tray-id"));
  const char* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "item-id"));
  if (tray_id != nullptr && item_id != nullptr) {
    log_failures([&] { trays->activate(tray_id, item_id); });
  }
}

// Writes the icon as a PNG where the indicator can find it by name.
Result<std::string> write_icon(const std::string& tray_id, const Icon& icon, std::string& dir) {
  // GdkPixbuf is given no buffer length below, so the size must match exactly: a 22 x 22 icon
  // needs 22 * 22 * 4 = 1936 bytes. The sign is tested first because a negative int cast to size_t
  // turns into a huge number.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4) {
    return make_error("tray icon has no valid RGBA pixels");
  }
  // The process id keeps two running instances apart: tray "main" in process 4242 uses the folder
  // "main-4242".
  std::string folder = std::string(g_get_user_runtime_dir()) + "/" + tray_id + "-" +
                       std::to_string(static_cast<long>(getpid()));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return make_error("failed to create tray icon folder: " + ec.message());
  }
  // Handed out before the PNG is written, so that create() can remove the folder when a later step
  // fails.
  dir = folder;
  // The pixbuf borrows the pixels without copying them, so `icon` must outlive it. A row takes
  // width * 4 bytes, 88 for a width of 22.
  g_autoptr(GdkPixbuf) pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  const std::string name = "tray-icon";
  g_autoptr(GError) error = nullptr;
  const std::string file = dir + "/" + name + ".png";
  if (!gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr)) {
    return make_error("failed to write tray icon: " +
                      std::string(error != nullptr ? error->message : "unknown error"));
  }
  // The bare name, without folder or extension: the indicator looks it up in the theme path that
  // build_indicator() sets to this folder.
  return name;
}

} // namespace

Result<void> Trays::build_indicator(Tray& tray) {
  const TrayConfig& config = tray.model.config();
  auto icon = write_icon(config.id, config.icon, tray.icon_dir);
  if (!icon) {
    return make_error(icon.error());
  }
  const std::string& dir = tray.icon_dir;
  tray.indicator = app_indicator_new(config.id.c_str(), icon.value().c_str(),
                                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (tray.indicator == nullptr) {
    return make_error("failed to create tray item " + config.id);
  }
  app_indicator_set_icon_theme_path(tray.indicator, dir.c_str());
  app_indicator_set_icon_full(tray.indicator, icon.value().c_str(), config.tooltip.c_str());
  app_indicator_set_title(tray.indicator, config.tooltip.c_str());
  app_indicator_set_label(tray.indicator, config.title.c_str(), "");

  tray.menu = gtk_menu_new();
  for (const auto& item : config.menu) {
    GtkWidget* widget = item.separator ? gtk_separator_menu_item_new()
                                       : gtk_menu_item_new_with_label(item.label.c_str());
    // Separators get no ids and no handler, so they never reach activate().
    if (!item.separator) {
      // The widget owns these copies and g_free releases them with it, so the click handler does
      // not depend on the config's strings.
      g_object_set_data_full(G_OBJECT(widget), "tray-id", g_strdup(config.id.c_str()), g_free);
      g_object_set_data_full(G_OBJECT(widget), "item-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_tray_item_activate), this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray.menu), widget);
  }
  gtk_widget_show_all(tray.menu);
  app_indicator_set_menu(tray.indicator, GTK_MENU(tray.menu));
  // An indicator starts out passive, which hides it; it is made active last, once icon, label and
  // menu are in place.
  app_indicator_set_status(tray.indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

Result<void> Trays::create(TrayConfig config) {
  // Tested before the config is moved from and before a file is written. A second tray with this
  // id would use the same folder, and the clean-up below could then delete the first one's icon.
  if (m_trays.count(config.id) != 0) {
    return make_error("tray item " + config.id + " already exists");
  }
  auto model = TrayModel::from_config(std::move(config));
  if (!model) {
    return make_error(model.error());
  }
  auto tray = std::make_unique<Tray>(Tray{std::move(model.value())});
  auto built = build_indicator(*tray);
  if (!built) {
    std::error_code ec;
    // The folder is still empty text when the pixels were refused; remove_all() then removes
    // nothing, and the error code keeps it from throwing.
    std::filesystem::remove_all(tray->icon_dir, ec);
    return built;
  }
  m_trays.emplace(tray->model.id(), std::move(tray));
  return {};
}

Result<void> Trays::set_title(const std::string& id, const std::string& title) {
  auto it = m_trays.find(id);
  if (it == m_trays.end()) {
    return make_error("tray item " + id + " not found");
  }
  // Model and indicator change together, because state() answers from the model alone.
  it->second->model.set_title(title);
  app_indicator_set_label(it->second->indicator, title.c_str(), "");
  return {};
}

std::optional<TrayState> Trays::state(const std::string& id) const {
  auto it = m_trays.find(id);
  if (it == m_trays.end()) {
    return std::nullopt;
  }
  return it->second->model.state();
}

bool Trays::activate(const std::string& tray_id, const std::string& item_id) {
  auto it = m_trays.find(tray_id);
  // An unknown tray id gives false without reaching a model.
  return it != m_trays.end() && it->second->model.activate(m_app, item_id);
}

void Trays::remove_files() {
  for (auto& [id, tray] : m_trays) {
    if (!tray->icon_dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(tray->icon_dir, ec);
      // Cleared so that a second call skips this tray.
      tray->icon_dir.clear();
    }
  }
}

} // namespace tessivo::shell::detail
