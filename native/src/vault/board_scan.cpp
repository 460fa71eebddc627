#include "board_scan.h"

#include "data_summary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tessivo::vault {

namespace {

using shell::Json;

constexpr std::string_view k_data_fence = "```tessivo-data\n";
constexpr size_t k_max_labels = 5;
// The preview shows 80 UTF-16 units of the minutes with white space collapsed; this many
// characters that are not ASCII white space are always enough for it.
constexpr size_t k_minutes_characters = 400;

/** The data block's JSON: after the first fence line that starts a line, up to the next "\n```". */
std::optional<std::pair<std::string_view, size_t>> find_data(std::string_view body) {
  size_t at = body.find(k_data_fence);
  while (at != std::string_view::npos && at > 0 && body[at - 1] != '\n') {
    at = body.find(k_data_fence, at + 1);
  }
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const size_t start = at + k_data_fence.size();
  const size_t close = body.find("\n```", start);
  if (close == std::string_view::npos) {
    return std::pair{std::string_view{}, at};
  }
  return std::pair{body.substr(start, close - start), at};
}

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/** The start of `text` holding k_minutes_characters characters that are not white space, cut at
 *  a character boundary. */
std::string minutes_start(std::string_view text) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool starts_character = (c & 0xC0) != 0x80;
    if (starts_character && !is_ascii_space(text[i])) {
      if (seen == k_minutes_characters) {
        return std::string(text.substr(0, i));
      }
      ++seen;
    }
  }
  return std::string(text);
}

Json preview_of(const DataSummary* data, std::string_view kind, std::string_view body,
                size_t fence_at) {
  Json preview{{"nodeCount", 0}, {"labels", Json::array()}};
  std::optional<std::string_view> minutes;
  if (data != nullptr) {
    preview["nodeCount"] = data->node_count;
    for (const std::string& label : data->labels) {
      preview["labels"].push_back(label);
    }
    if (data->transcript_object) {
      if (data->markdown) {
        minutes = *data->markdown;
      }
    } else if (kind == "transcript") {
      minutes = body.substr(0, fence_at);
    }
  } else if (kind == "transcript") {
    minutes = body;
  }
  if (minutes && !minutes->empty()) {
    preview["minutes"] = minutes_start(*minutes);
  }
  return preview;
}

/** The value of the front matter's last "tessivo-kind:" line, trimmed of ASCII white space. */
std::string kind_of(std::string_view head) {
  std::string kind;
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    if (end == std::string_view::npos) {
      end = head.size();
    }
    std::string_view line = head.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      auto trim = [](std::string_view s) {
        while (!s.empty() && is_ascii_space(s.front())) {
          s.remove_prefix(1);
        }
        while (!s.empty() && is_ascii_space(s.back())) {
          s.remove_suffix(1);
        }
        return s;
      };
      if (trim(line.substr(0, colon)) == "tessivo-kind") {
        kind = std::string(trim(line.substr(colon + 1)));
      }
    }
    at = end + 1;
  }
  return kind;
}

/** The rest of an opened regular file; nothing for anything else (a FIFO named ".md" must not
 *  hold the scan). */
std::optional<std::string> read_regular(int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) {
      return text;
    }
    if (n < 0 && errno != EINTR) {
      return std::nullopt;
    }
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
  }
}

struct Listed {
  std::string name;
  bool directory = false;
};

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

/** The entries of an opened folder into `out`; false (errno set) when it cannot be read. */
bool list_folder(UniqueFd folder, std::vector<Listed>& out) {
  std::unique_ptr<DIR, DirCloser> dir(folder ? ::fdopendir(folder.get()) : nullptr);
  if (!dir) {
    return false;
  }
  folder.release();
  const int dfd = ::dirfd(dir.get());
  errno = 0;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") {
      // The kind of a link's target decides the listing only; what is read is opened checked.
      struct stat st {};
      out.push_back({name, ::fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)});
    }
    errno = 0;
  }
  return errno == 0;
}

/** The entries of an opened folder; nothing when it cannot be read. */
std::vector<Listed> list_quietly(UniqueFd folder) {
  std::vector<Listed> out;
  return list_folder(std::move(folder), out) ? out : std::vector<Listed>{};
}

constexpr int k_dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Non-blocking, so that opening a FIFO does not wait for a writer.
constexpr int k_file_flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

bool is_markdown(const Listed& e) {
  return !e.directory && e.name.size() >= 3 && e.name.ends_with(".md");
}

/** One file of a scan: its cache entry, when it could be opened as a file. */
struct Scanned {
  std::string key;
  std::optional<BoardScanCache::Entry> entry;
};

// Below this many files per thread, starting threads costs more than it saves.
constexpr size_t k_files_per_thread = 16;

size_t scan_threads() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}

} // namespace

std::optional<Json> summarize_board_text(std::string_view text) {
  if (!text.starts_with("---\n")) {
    return std::nullopt;
  }
  const size_t end = text.find("\n---\n", 4);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view head = text.substr(0, end + 5);
  const std::string_view body = text.substr(end + 5);
  const std::string kind = kind_of(text.substr(4, end - 4));

  std::optional<DataSummary> data;
  size_t fence_at = 0;
  if (auto found = find_data(body); found && !found->first.empty()) {
    fence_at = found->second;
    data = read_data_summary(found->first, k_max_labels);
  }
  return Json{{"head", std::string(head)},
              {"preview", preview_of(data ? &*data : nullptr, kind, body, fence_at)}};
}

namespace {

/** Opens one listed file and summarises it, or takes its unchanged summary from the cache (which
 *  the caller holds locked and only reads meanwhile). */
Scanned scan_one(const std::string& key, const ScopedOpen& open, const BoardScanCache& cache) {
  Scanned out{key, std::nullopt};
  auto file = open(key, k_file_flags);
  struct stat st {};
  if (!file || !file.value() || ::fstat(file.value().get(), &st) != 0) {
    return out;
  }
  const std::int64_t modified =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const std::int64_t size = st.st_size;
  auto hit = cache.entries.find(key);
  if (hit != cache.entries.end() && S_ISREG(st.st_mode) && hit->second.modified_ns == modified &&
      hit->second.size == size) {
    out.entry = hit->second;
  } else if (auto text = read_regular(file.value().get(), st)) {
    auto made = summarize_board_text(*text);
    out.entry = BoardScanCache::Entry{modified, size, made ? std::move(*made) : Json(nullptr)};
  }
  return out;
}

} // namespace

Result<Json> scan_board_files(const std::string& vault, const std::set<std::string>& skip,
                              const ScopedOpen& open, BoardScanCache& cache) {
  auto root = open(vault, k_dir_flags);
  if (!root) {
    return make_error(root.error());
  }
  // A vault that is not there yet holds no boards; one that cannot be listed is not empty.
  if (!root.value() && errno != ENOENT) {
    return make_error("failed to read directory " + vault + ": " + std::strerror(errno));
  }
  const fs::path base(vault);
  std::vector<Listed> listed;
  if (root.value() && !list_folder(std::move(root.value()), listed)) {
    return make_error("failed to read directory " + vault + ": " + std::strerror(errno));
  }
  // Listing order, as the page's own walk: root files, and each folder's files in its place.
  std::vector<std::pair<std::string, std::string>> files;
  for (const Listed& e : listed) {
    if (skip.count(e.name) != 0) {
      continue;
    }
    if (e.directory) {
      auto folder = open((base / e.name).string(), k_dir_flags);
      for (const Listed& f :
           folder ? list_quietly(std::move(folder.value())) : std::vector<Listed>{}) {
        if (skip.count(f.name) == 0 && is_markdown(f)) {
          files.emplace_back(e.name, f.name);
        }
      }
    } else if (is_markdown(e)) {
      files.emplace_back("", e.name);
    }
  }

  // Each file is opened, checked against the cache and summarised on its own: that is where a
  // scan's time goes (parsing each board's data), so the files are shared among a few threads.
  std::unique_lock lock(cache.mutex);
  std::vector<Scanned> scanned(files.size());
  std::atomic<size_t> next{0};
  std::mutex failed_mutex;
  std::exception_ptr failed;
  auto work = [&] {
    try {
      for (size_t i = next++; i < files.size(); i = next++) {
        const auto& [folder, name] = files[i];
        const std::string key = (folder.empty() ? base / name : base / folder / name).string();
        scanned[i] = scan_one(key, open, cache);
      }
    } catch (...) {
      next = files.size();
      std::lock_guard hold(failed_mutex);
      failed = std::current_exception();
    }
  };
  std::vector<std::jthread> helpers;
  const size_t threads = std::min<size_t>(scan_threads(), files.size() / k_files_per_thread);
  for (size_t t = 1; t < threads; ++t) {
    helpers.emplace_back(work);
  }
  work();
  helpers.clear();
  if (failed) {
    std::rethrow_exception(failed);
  }

  Json out = Json::array();
  std::map<std::string, BoardScanCache::Entry> seen;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [folder, name] = files[i];
    Json entry{{"folder", folder}, {"name", name}, {"head", nullptr}, {"preview", nullptr}};
    if (scanned[i].entry) {
      if (scanned[i].entry->summary.is_object()) {
        entry.update(scanned[i].entry->summary);
      }
      seen[std::move(scanned[i].key)] = std::move(*scanned[i].entry);
    }
    out.push_back(std::move(entry));
  }
  // Only files that still exist stay cached.
  cache.entries = std::move(seen);
  return out;
}

BoardScanCache& application_board_scan_cache() {
  static BoardScanCache cache;
  return cache;
}

} // namespace tessivo::vault
