/*
 * Downloads a model into a ".part" file beside its target and renames it once its bytes are
 * flushed, so an unfinished download never takes the target's name. The transfer blocks the caller
 * while libcurl calls back: on_header keeps the status reason, and on_body hands data to a
 * Transfer, which on the first bytes checks the status, reports the start and opens the part file.
 * A failure inside a callback is stored in the Transfer and returned ahead of libcurl's own code.
 * A claim held for the whole call keeps two downloads in this process off the same part file.
 */
#include "model_download.h"

#include "whisper_error.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <tessivo/libcurl.h>
#include <unistd.h>

namespace tessivo::whisper {

namespace {

// The JSON number of a 32-bit float, written with the float's own shortest digits
// (0.33333334, not 0.3333333432674408).
nlohmann::ordered_json json_float(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) {
    return static_cast<double>(value);
  }
  // to_chars writes no terminating zero, so the digits go through a std::string before strtod
  // reads them.
  return std::strtod(std::string(buf, end).c_str(), nullptr);
}

// Reads errno, so it must follow the failed call before anything else can change it.
std::string errno_text(const std::filesystem::path& path) {
  return path.string() + ": " + std::strerror(errno);
}

// lib is declared before curl because curl's initialiser calls through it. curl may be null, which
// the user of the handle must check.
struct CurlHandle {
  const libcurl::Functions& lib;
  CURL* curl = lib.easy_init();
  explicit CurlHandle(const libcurl::Functions& functions) : lib(functions) {}
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  ~CurlHandle() {
    if (curl != nullptr) {
      lib.easy_cleanup(curl);
    }
  }
};

// Owns one descriptor, with -1 for none. The destructor closes it on early returns; finish() is
// the path that also reports flush and close errors.
class PartFile {
public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }

  bool open(const std::filesystem::path& path) {
    // A leftover part file is emptied, not resumed. It then counts as created by this download
    // too.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_created = m_fd >= 0;
    return m_created;
  }
  /** This download made the file (so it may remove it). */
  bool created() const { return m_created; }

  bool write_all(const char* data, std::size_t size) {
    while (size > 0) {
      // write may take fewer bytes than asked, so the loop moves on by what was taken; a call
      // interrupted by a signal is tried again.
      ssize_t n = ::write(m_fd, data, size);
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  /** Flushes to disk and closes; false (errno set) when either fails. */
  bool finish() {
    int fd = m_fd;
    // Cleared first, so the destructor doesn't close the descriptor a second time, whichever way
    // this ends.
    m_fd = -1;
    if (::fsync(fd) != 0) {
      // close can overwrite errno, and the caller reports the reason fsync failed.
      int saved = errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    return ::close(fd) == 0;
  }

private:
  int m_fd = -1;
  bool m_created = false;
};

// State shared by download_model_file and the libcurl callbacks, which get its address: it must
// stay in place until easy_perform returns. on_progress is borrowed from the caller.
struct Transfer {
  const libcurl::Functions* lib = nullptr;
  CURL* curl = nullptr;
  std::string url;
  std::string model;
  std::filesystem::path part_path;
  const ProgressFn* on_progress = nullptr;

  std::string status_reason;
  bool started = false;
  std::uint64_t total = 0;
  std::uint64_t completed = 0;
  // The value of `completed` at the last event sent from receive().
  std::uint64_t reported = 0;
  PartFile part;
  std::optional<Error> failure;

  void emit(std::uint64_t done_bytes, std::uint64_t total_bytes, float percent, bool done) {
    try {
      (*on_progress)(download_progress(model, done_bytes, total_bytes, percent, done));
    } catch (...) {
      // A progress event that cannot be delivered never fails the download.
    }
  }

  // Runs from 0 to 1, although it is sent as "percent": 50 of 200 bytes give 0.25. An unknown
  // total gives 0.
  float fraction() const {
    return total == 0 ? 0.0f : static_cast<float>(completed) / static_cast<float>(total);
  }

  std::optional<Error> status_failure() const {
    long code = 0;
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // libcurl is not told to fail on HTTP errors, so a 404 counts as a finished transfer there and
    // is refused only here. After redirects the code is the last response's.
    if (code < 400) {
      return std::nullopt;
    }
    std::string status = std::to_string(code);
    if (!status_reason.empty()) {
      status += " " + status_reason;
    }
    return errors::download("HTTP status " + status + " for url (" + url + ")");
  }

  // The response head is complete: check the status, report the start and open the part file.
  bool start() {
    started = true;
    // Comes before the part file is opened, so the body of an error response is never written to
    // disk.
    if (auto bad = status_failure()) {
      failure = std::move(bad);
      return false;
    }
    curl_off_t length = -1;
    lib->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl gives -1 when the server names no length; 0 then stands for unknown.
    total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    emit(0, total, 0.0f, false);
    if (!part.open(part_path)) {
      failure = errors::io(errno_text(part_path));
      return false;
    }
    return true;
  }

  bool receive(const char* data, std::size_t size) {
    if (!started && !start()) {
      return false;
    }
    if (!part.write_all(data, size)) {
      failure = errors::io(errno_text(part_path));
      return false;
    }
    completed += size;
    // Limits events to one for each stretch of more than PROGRESS_STEP_BYTES. A shorter last
    // stretch is covered by the closing event in download_model_file.
    if (completed - reported > PROGRESS_STEP_BYTES) {
      emit(completed, total, fraction(), false);
      reported = completed;
    }
    return true;
  }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  // Returning fewer bytes than were offered makes libcurl stop the transfer with a write error.
  return transfer->receive(data, bytes) ? bytes : 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  std::string line(data, bytes);
  // Each response of a redirect chain starts with its status line; keep the last one's reason.
  if (line.rfind("HTTP/", 0) == 0) {
    // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 leave "Not Found". A status line without
    // a reason leaves it empty, and the message then shows the number alone.
    auto first = line.find(' ');
    auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    std::string reason = second == std::string::npos ? "" : line.substr(second + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) {
      reason.pop_back();
    }
    transfer->status_reason = reason;
  }
  return bytes;
}

/** Holds a part file for one download; a second download of the same file is refused rather
 *  than writing into the same part file. */
class PartClaim {
public:
  explicit PartClaim(std::filesystem::path path) : m_path(std::move(path)) {
    std::lock_guard lock(mutex());
    // insert reports false when the path is already there; m_held then stays false and the
    // destructor leaves the other download's claim alone.
    m_held = claimed().insert(m_path).second;
  }
  PartClaim(const PartClaim&) = delete;
  PartClaim& operator=(const PartClaim&) = delete;
  ~PartClaim() {
    if (m_held) {
      std::lock_guard lock(mutex());
      claimed().erase(m_path);
    }
  }
  bool held() const { return m_held; }

private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::set<std::filesystem::path>& claimed() {
    static std::set<std::filesystem::path> paths;
    return paths;
  }
  std::filesystem::path m_path;
  bool m_held = false;
};

} // namespace

nlohmann::ordered_json download_progress(const std::string& model, std::uint64_t completed,
                                         std::uint64_t total, float percent, bool done) {
  nlohmann::ordered_json progress;
  progress["model"] = model;
  progress["completed"] = completed;
  progress["total"] = total;
  progress["percent"] = json_float(percent);
  progress["done"] = done;
  return progress;
}

// Blocks until the model is in place and returns its path. Progress events are sent from within
// the call.
Result<std::filesystem::path> download_model_file(const std::string& url,
                                                  const std::filesystem::path& folder,
                                                  const std::string& file, const std::string& model,
                                                  const ProgressFn& on_progress) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return errors::io(folder.string() + ": " + ec.message());
  }
  const auto target = folder / file;
  // Declared before the transfer and the cleanup below, so it is released after them: the next
  // download of this file can't start while the old part file is still being removed.
  PartClaim claim(folder / (file + ".part"));
  if (!claim.held()) {
    return errors::download(file + " is already being downloaded");
  }

  const auto loaded = libcurl::load();
  if (!loaded) {
    return errors::download(loaded.error());
  }
  const libcurl::Functions& lib = *loaded.value();
  CurlHandle handle(lib);
  if (handle.curl == nullptr) {
    return errors::download("could not create the HTTP client");
  }
  Transfer transfer;
  transfer.lib = &lib;
  transfer.curl = handle.curl;
  transfer.url = url;
  transfer.model = model;
  transfer.part_path = folder / (file + ".part");
  transfer.on_progress = &on_progress;

  // A failed download leaves no part file: one cut by a full disk would keep the disk full.
  struct DropPartOnFailure {
    // Runs on every return from here on. After a successful rename the part name no longer exists,
    // so the removal does nothing; if the file was never opened, it is not tried.
    const Transfer& transfer;
    ~DropPartOnFailure() {
      if (transfer.part.created()) {
        std::error_code ignored;
        std::filesystem::remove(transfer.part_path, ignored);
      }
    }
  } drop_part{transfer};

  char error_text[CURL_ERROR_SIZE] = {};
  CURL* curl = handle.curl;
  lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole multi-threaded
  // process.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_USERAGENT, "Tessivo");
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // No limit on the whole transfer (models are large), but a connection that delivers nothing
  // for a minute is given up.
  lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

  CURLcode rc = lib.easy_perform(curl);
  // Looked at before rc: when a callback stops the transfer, libcurl knows only a write error,
  // while this holds the cause.
  if (transfer.failure) {
    return *transfer.failure;
  }
  if (rc != CURLE_OK) {
    // error_text starts empty, so text in it came from libcurl and is more exact than the general
    // message for the code.
    return errors::download(error_text[0] != '\0' ? error_text : lib.easy_strerror(rc));
  }
  // An empty body never reached the body callback.
  if (!transfer.started && !transfer.start()) {
    return *transfer.failure;
  }
  // Flushed and closed before the rename, so a full disk or a late write error is reported while
  // the target is still untouched.
  if (!transfer.part.finish()) {
    return errors::io(errno_text(transfer.part_path));
  }
  // Both names are in one folder, so the rename copies no data and replaces an existing target in
  // one step.
  std::filesystem::rename(transfer.part_path, target, ec);
  if (ec) {
    return errors::io(target.string() + ": " + ec.message());
  }
  // The byte count is sent as the total too, so the closing event is complete even when the server
  // gave no length.
  transfer.emit(transfer.completed, transfer.completed, 1.0f, true);
  return target;
}

} // namespace tessivo::whisper
