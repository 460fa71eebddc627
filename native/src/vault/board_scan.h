// The vault scan's native half: which Markdown files the vault holds, each with its front matter
// and what the home view shows of it, without sending whole files to the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>
#include <tessivo/unique_fd.h>

namespace tessivo::vault {

/** What one board file holds for the scan and the home view:
 *  {head, preview: {nodeCount, labels, minutes?}}. `head` is the front matter block, from the
 *  opening "---\n" through the closing "\n---\n"; the page reads its fields. `labels` are the raw
 *  labels (not cut) of the first five counted nodes that have a trigger or a label; `minutes` is
 *  the start of the minutes text, long enough for its preview. Nothing when the text has no front
 *  matter. */
std::optional<shell::Json> summarize_board_text(std::string_view text);

/** Summaries of unchanged files are kept, keyed by path, size and modification time. */
struct BoardScanCache {
  struct Entry {
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
    shell::Json summary;
  };
  std::mutex mutex;
  std::map<std::string, Entry> entries;
};

/** Opens a page-given path with open(2) flags beneath the read scope, or refuses it; an empty
 *  handle for an entry in scope that cannot be opened. */
using ScopedOpen = std::function<Result<UniqueFd>(const std::string& path, int flags)>;

/** The ".md" files of `vault` and of its direct sub-folders, in listing order, each as
 *  {folder, name, head, preview}; names in `skip` are passed over at both levels. `head` and
 *  `preview` are null for a file outside the scope, unreadable, not a regular file or without
 *  front matter. Every folder and file is opened through `open`, so a folder swapped for a link
 *  to outside never yields outside files. A vault that does not exist gives an empty list; one
 *  that cannot be listed (a file in its place, no permission) gives "failed to read directory
 *  {vault}: {reason}"; a vault path outside the scope is refused. */
Result<shell::Json> scan_board_files(const std::string& vault, const std::set<std::string>& skip,
                                     const ScopedOpen& open, BoardScanCache& cache);

/** The cache the application's scans share. */
BoardScanCache& application_board_scan_cache();

} // namespace tessivo::vault
