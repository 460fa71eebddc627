// Which shell and plugin commands the page may call, and on which paths and addresses.
#pragma once

#include <tessivo/shell.h>
#include <vector>

namespace tessivo {

/** The capability of the window "main": every granted command by group, with its scope. The
 *  application's own nine commands pass without a grant and are not listed. */
std::vector<shell::Grant> permission_grants();

} // namespace tessivo
