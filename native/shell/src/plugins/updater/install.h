// Replacing the running program with a verified package: the new file is written beside the
// old one, flushed, and renamed over it, so the program is always either wholly old or new.
#pragma once

#include <filesystem>
#include <string_view>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

inline constexpr const char* k_move_failed = "Failed to move the new app into place";

/** The file the running program was started from, symbolic links resolved. */
Result<std::filesystem::path> running_program();

/** Replaces `program` with `bytes`, executable; the old file stays on any failure. */
Result<void> install_program(const std::filesystem::path& program, std::string_view bytes);

} // namespace tessivo::shell::detail
