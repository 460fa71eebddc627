// Where the updater looks for releases and which key their packages must be signed with.
#pragma once

#include <tessivo/shell.h>

namespace tessivo {

/** The release manifest on the maker's site and the maker's minisign public key (Base64 of the
 *  two-line .pub file). Only the build made for tests (the program "tessivo-for-tests", compiled
 *  with TESSIVO_TEST_OVERRIDES) lets TESSIVO_UPDATER_ENDPOINT and TESSIVO_UPDATER_PUBKEY, when
 *  set and not empty, replace them (tests point the updater at a local server and a throwaway
 *  key this way). Only a public key is ever configured here. A build made for a system package
 *  (TESSIVO_PACKAGED) leaves updating to the package manager. */
shell::UpdaterConfig updater_config();

} // namespace tessivo
