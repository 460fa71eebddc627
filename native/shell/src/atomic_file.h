// Whole-file writes that never leave a truncated file: a temporary file beside the target,
// flushed to disk, then renamed over it.
#pragma once

#include <filesystem>
#include <string_view>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

/** Replaces `path` with `bytes`. On failure the previous file is untouched and no temporary
 *  file stays behind. An existing file keeps its permission bits. */
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/** The whole file, or "failed to read file {path}: {reason}". */
Result<std::string> read_whole_file(const std::filesystem::path& path);

} // namespace tessivo::shell::detail
