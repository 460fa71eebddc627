// Finding the tessivo-llm executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <tessivo/result.h>

namespace tessivo::llm_bridge {

/** Everything the search looks at, so that it can run against any layout. */
struct HelperSearch {
  /** TESSIVO_LLM_BIN, when set. */
  std::optional<std::string> env_bin;
  /** The application's resource folder; empty when it cannot be determined. */
  std::filesystem::path resource_dir;
  /** The running executable, or the system's error text when it cannot be read. */
  Result<std::filesystem::path> executable;
  /** The working folder, or the system's error text when it cannot be read. */
  Result<std::filesystem::path> working_dir;
};

/** The search inputs of the running process. */
HelperSearch current_helper_search();

/** The first candidate that exists (links followed): TESSIVO_LLM_BIN, the resource folder, the
 *  folders above the executable, the working folder. Fails with "tessivo-llm helper not found"
 *  when none exists. */
Result<std::filesystem::path> resolve_helper_bin(const HelperSearch& search);

} // namespace tessivo::llm_bridge
