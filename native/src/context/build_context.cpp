#include "build_context.h"

#include "assets/serve_asset.h"
#include "csp.h"
#include "default_icon.h"
#include "grants.h"
#include "updater_config.h"

namespace tessivo {

shell::Context build_context(const EmbeddedAssets& assets) {
  shell::Context context;
  context.identity = {"Tessivo", "0.2.1", "com.tessivo.app"};

  context.window.label = "main";
  context.window.url = "index.html";
  context.window.title = "Tessivo";
  context.window.width = 1200;
  context.window.height = 760;
  context.window.min_width = 900;
  context.window.min_height = 600;
  context.window.resizable = true;

  context.default_icon = default_icon();
  context.csp = csp_text(csp_directives());
  for (auto hash : assets.script_hashes) {
    context.script_hashes.emplace_back(hash);
  }
  for (const auto& page : assets.inline_script_hashes) {
    auto& list = context.inline_script_hashes[std::string(page.page)];
    for (auto hash : page.hashes) {
      list.emplace_back(hash);
    }
  }
  AssetTable table = assets.table;
  context.assets = [table](std::string_view path) -> std::optional<shell::Asset> {
    auto served = serve_asset(table, path);
    if (!served) {
      return std::nullopt;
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
