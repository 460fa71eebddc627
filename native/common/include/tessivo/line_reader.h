// Reading a stream of lines from a pipe, as tessivo-llm and Tessivo's bridge to it both do.
#pragma once

#include <cerrno>
#include <string>
#include <unistd.h>

namespace tessivo::io {

/** Calls `on_line(std::string)` for every line of `fd`, the line feed removed, until the stream
 *  ends or fails; a last line without a line feed is still a line. Reads 8 KiB at a time and
 *  leaves `fd` open. Each byte is looked at once, so a long line costs time in its length. */
template <typename OnLine> void for_each_line(int fd, OnLine&& on_line) {
  std::string pending;
  size_t scanned = 0; // bytes of `pending` known to hold no line feed
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', scanned)) != std::string::npos;) {
      on_line(pending.substr(start, nl - start));
      start = nl + 1;
      scanned = start;
    }
    // What follows the last line feed came with this read, so the move stays short.
    pending.erase(0, start);
    scanned = pending.size();
  }
  if (!pending.empty()) {
    on_line(std::move(pending));
  }
}

} // namespace tessivo::io
