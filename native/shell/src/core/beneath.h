// Opening paths beneath a trusted folder through directory handles, so that the file used is the
// file that was checked: every step is taken from the handle of the step before, a link is never
// followed by the kernel, and a link's target is followed only once it has been checked too.
#pragma once

#include "unique_fd.h"

#include <filesystem>
#include <functional>
#include <string>
#include <tessivo/result.h>

namespace tessivo::shell::detail {

/** How the last component of a path is treated. */
enum class Resolve {
  Target,   // follow a final symbolic link: reading or writing the file it points to
  Location, // the entry itself: removing or renaming a link, not its target
};

/** How the folders on the way are opened: openat2 where the kernel has it, else (or when a
 *  link lies on the way) one component at a time. `Walk` forces the second form. */
enum class Descend { Auto, Walk };

/** One checked entry: the handle of its folder, its name there ("." for the folder itself) and
 *  the link-free path it stands for. `error` is set (an errno value) when a folder on the way
 *  could not be opened; `dir` is then empty. */
struct Located {
  UniqueFd dir;
  std::string name;
  std::filesystem::path path;
  int error = 0;
};

/** Whether a path a link leads to may be used. */
using PathCheck = std::function<bool(const std::filesystem::path&)>;

/** Finds `start` (absolute, lexically normal, inside `root`) beneath the folder handle `root_fd`
 *  (opened on `root`). Links are followed only to paths `allowed` accepts (at most 40);
 *  otherwise "link leads outside: {path}". */
Result<Located> locate_beneath(int root_fd, const std::filesystem::path& root,
                               const std::filesystem::path& start, Resolve mode,
                               const PathCheck& allowed, Descend descend = Descend::Auto);

/** True when `path` is `root` or lies in it (both lexically normal). */
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

/** Opens the located entry itself, never through a link (O_NOFOLLOW is added). */
UniqueFd open_located(const Located& at, int flags, mode_t mode = 0);

} // namespace tessivo::shell::detail
