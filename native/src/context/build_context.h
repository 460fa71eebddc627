// The application context the shell is started with.
#pragma once

#include "assets/asset_table.h"

#include <tessivo/shell.h>

namespace tessivo {

/** Everything the shell needs before its event loop runs: identity, the window "main", the
 *  default icon, the content-security policy with the embedded scripts' hashes, the asset
 *  lookup over `assets` (the entry page with the empty home view's hint when start-up lands
 *  on it, outside development mode), the permission grants and the updater configuration.
 *  Constant data; `assets` must outlive the context (the embedded table lives for the whole
 *  process). */
shell::Context build_context(const EmbeddedAssets& assets);

} // namespace tessivo
