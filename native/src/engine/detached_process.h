// Starting a program that runs on independently of Tessivo.
#pragma once

#include <filesystem>
#include <string>
#include <tessivo/result.h>
#include <vector>

namespace tessivo::engine {

/** Starts `program` with `args` (argv[1...]) in a session of its own, its standard streams on
 *  /dev/null and none of our other files open. Does not wait for it; it is reaped in the
 *  background when it ends. The error is the system's text. */
Result<void> spawn_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& args);

} // namespace tessivo::engine
