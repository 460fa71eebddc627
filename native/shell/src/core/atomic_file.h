// Whole-file writes that never leave a truncated file: a temporary file beside the target
// (".NAME.tmp-XXXXXX"), flushed to disk, then renamed over it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

/** Replaces `path` with `bytes`. On failure the previous file is untouched and no temporary
 *  file stays behind. An existing file keeps its permission bits. */
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/** The same for the entry `name` of the open folder `dir`; `shown` names it in errors. */
Result<void> write_file_atomic_at(int dir, const std::string& name,
                                  const std::filesystem::path& shown, std::string_view bytes);

/** The whole file, or "failed to read file {path}: {reason}". */
Result<std::string> read_whole_file(const std::filesystem::path& path);

/** The rest of the open file `fd` (not closed); `shown` names it in errors. */
Result<std::string> read_whole_fd(int fd, const std::filesystem::path& shown);

/** True for a name the writer gives its temporary files. */
bool is_atomic_temp_name(std::string_view name);

/** Age past which a temporary file can only be the leftover of a process ended between its
 *  write and its rename (a write takes far less). */
inline constexpr std::chrono::minutes k_stale_temp_age{10};

/** True for a regular file named by the writer and last changed more than `age` ago. */
bool is_stale_temp(std::string_view name, const struct stat& st,
                   std::chrono::seconds age = k_stale_temp_age);

/** Removes the writer's temporary files in the open folder `dir` (a handle that can be listed
 *  or not) last changed more than `age` ago. Errors are skipped: the next call tries again. */
void remove_stale_temps(int dir, std::chrono::seconds age = k_stale_temp_age);

} // namespace tessivo::shell::detail
