// The shell's own code names the owned descriptor as its public form.
#pragma once

#include <tessivo/unique_fd.h>

namespace tessivo::shell::detail {
using tessivo::UniqueFd;
} // namespace tessivo::shell::detail
