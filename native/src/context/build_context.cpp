/*
 * Fills the shell's start-up context from fixed values, neighbouring helpers and the embedded
 * assets. Most of it is data set once, but the asset lookup is a closure run for each request,
 * holding its own copies of the table object and the data folder's path. The vault's state is
 * checked anew whenever the entry page is served, so the hint follows the disk at that moment.
 */
#include "build_context.h"

#include "assets/serve_asset.h"
#include "csp.h"
#include "default_icon.h"
#include "first_home_hint.h"
#include "grants.h"
#include "startup/app_version.h"
#include "updater_config.h"

#include <cstdlib>
#include <cstring>

namespace tessivo {

shell::Context build_context(const EmbeddedAssets& assets) {
  shell::Context context;
  context.identity = {"Tessivo", std::string(k_version), "com.tessivo.app", "tessivo"};

  context.window.label = "main";
  context.window.url = "index.html";
  context.window.title = "Tessivo";
  context.window.width = 1200;
  context.window.height = 760;
  context.window.min_width = 900;
  context.window.min_height = 600;
  context.window.resizable = true;

  context.default_icon = default_icon();
  for (int size : k_window_icon_sizes) {
    context.window_icons.push_back(app_icon(size));
  }
  context.csp = csp_text(csp_directives());
  for (auto hash : assets.script_hashes) {
    context.script_hashes.emplace_back(hash);
  }
  for (const auto& page : assets.inline_script_hashes) {
    // Creates the page's list on first sight; a second entry for the same page adds to it.
    auto& list = context.inline_script_hashes[std::string(page.page)];
    for (auto hash : page.hashes) {
      list.emplace_back(hash);
    }
  }
  AssetTable table = assets.table;
  // Development mode's home view shows more than the drawn one does.
  const char* dev = std::getenv("TESSIVO_DEV");
  // Only the exact value "1" turns the hint off, and it is read once, here.
  const bool hint_home = dev == nullptr || std::strcmp(dev, "1") != 0;
  const std::string data_dir = shell::app_data_dir(context.identity.identifier);
  context.assets = [table, hint_home,
                    data_dir](std::string_view path) -> std::optional<shell::Asset> {
    auto served = serve_asset(table, path);
    if (!served) {
      return std::nullopt;
    }
    // Tests the key that answered, not the path asked for, so an unknown path that falls back to
    // the entry page gets the hint too.
    if (hint_home && served->key == "/index.html") {
      if (auto vault = empty_home_vault(data_dir)) {
        served->bytes = with_first_home_hint(std::move(served->bytes), *vault);
      }
    }
    // The key picks the page's inline-script hashes for the policy header.
    return shell::Asset{std::move(served->bytes), std::move(served->content_type),
                        std::move(served->key)};
  };
  context.grants = permission_grants();
  context.updater = updater_config();
  return context;
}

} // namespace tessivo
