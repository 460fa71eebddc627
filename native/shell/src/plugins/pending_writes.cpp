/*
 * Holds at most one unsaved text per board and later writes the held texts to disk through the
 * guarded write. Sequence numbers let offer and settle drop what arrives late, and note_answer
 * keeps the last stamp told for a path. land_pending_writes takes the held texts and tries each
 * under the stamps that count as the page's own; if the file has changed under all of them, the
 * text goes into a new file beside it. One mutex guards the three maps and is not held during file
 * work.
 */
#include "pending_writes.h"

#include "core/args.h"
#include "plugins/fs_guarded.h"

#include <filesystem>
#include <glib.h>
#include <random>

namespace tessivo::shell::detail {

void PendingWrites::offer(PendingWrite write) {
  const std::scoped_lock lock(m_mutex);
  // A hand-over built before a later write (or hand-over) arrives late: the newer one stands.
  if (auto settled = m_settled.find(write.board);
      settled != m_settled.end() && write.seq <= settled->second) {
    return;
  }
  // An equal number is dropped as well: with 5 held, another 5 changes nothing and 6 replaces it.
  if (auto held = m_held.find(write.board); held != m_held.end() && write.seq <= held->second.seq) {
    return;
  }
  // The key is copied out first, because the same call moves `write`, its board included.
  std::string board = write.board;
  m_held.insert_or_assign(std::move(board), std::move(write));
}

void PendingWrites::settle(const std::string& board, std::uint64_t seq) {
  const std::scoped_lock lock(m_mutex);
  auto& settled = m_settled[board];
  // The mark only rises: settling 5 after 7 leaves 7, and a held write numbered 7 or lower is
  // dropped.
  settled = std::max(settled, seq);
  if (auto held = m_held.find(board); held != m_held.end() && held->second.seq <= settled) {
    m_held.erase(held);
  }
}

void PendingWrites::note_answer(const std::string& path, const std::string& stamp, bool written) {
  const std::scoped_lock lock(m_mutex);
  // The latest answer replaces the earlier one together with its flag, so an answer with `written`
  // false hides an earlier written one from callers that ask for written_only.
  m_answers.insert_or_assign(path, Answer{stamp, written});
}

void PendingWrites::forget_page() {
  const std::scoped_lock lock(m_mutex);
  m_held.clear();
  m_settled.clear();
  m_answers.clear();
}

std::vector<PendingWrite> PendingWrites::take() {
  const std::scoped_lock lock(m_mutex);
  std::vector<PendingWrite> out;
  out.reserve(m_held.size());
  for (auto& [board, write] : m_held) {
    out.push_back(std::move(write));
  }
  // The answers stay, since land_pending_writes asks for them after taking the writes.
  m_held.clear();
  return out;
}

std::optional<std::string> PendingWrites::answered(const std::string& path,
                                                   bool written_only) const {
  const std::scoped_lock lock(m_mutex);
  auto found = m_answers.find(path);
  if (found == m_answers.end() || (written_only && !found->second.written)) {
    return std::nullopt;
  }
  return found->second.stamp;
}

std::optional<Result<Json>> run_pending_writes_command(const std::string& command, const Json& args,
                                                       PendingWrites& pending) {
  const std::string name = "plugin:pending_writes|" + command;
  auto board = arg<std::string>(args, "board", name);
  auto seq = arg<std::uint64_t>(args, "seq", name);
  if (!board) {
    return Result<Json>(board.failure());
  }
  if (!seq) {
    return Result<Json>(seq.failure());
  }
  if (command == "settle") {
    pending.settle(board.value(), seq.value());
    return Result<Json>(Json(nullptr));
  }
  if (command != "offer") {
    return std::nullopt;
  }
  auto path = arg<std::string>(args, "path", name);
  auto text = arg<std::string>(args, "text", name);
  auto stamp = arg_or<std::string>(args, "stamp", name, "");
  auto keeps = arg_or<bool>(args, "keepsOthersText", name, false);
  for (const auto* r : {&path, &text, &stamp}) {
    if (!*r) {
      return Result<Json>(r->failure());
    }
  }
  if (!keeps) {
    return Result<Json>(keeps.failure());
  }
  pending.offer(
      {board.value(), seq.value(), path.value(), text.value(), stamp.value(), keeps.value()});
  return Result<Json>(Json(nullptr));
}

namespace {

// Each stamp under which the file is still the page's: as it last saw it, or as its last guarded
// write left it (a write answered after the hand-over was made).
std::vector<std::string> stamps_of_ours(const PendingWrite& write,
                                        const std::optional<std::string>& answered) {
  std::vector<std::string> out;
  // A text that keeps another program's changes aside may not go in under its own stamp; only a
  // stamp left by a guarded write counts for it. Without one the list is empty and land goes
  // straight to a file beside.
  if (!write.keeps_others_text) {
    out.push_back(write.stamp);
  }
  if (answered && (write.keeps_others_text || *answered != write.stamp)) {
    out.push_back(*answered);
  }
  return out;
}

Result<Json> guarded_write(const std::string& path, const std::string& text,
                           const std::string& stamp, const ScopeChecker& scope) {
  Json args{{"path", path}, {"data", text}};
  // An empty stamp is sent as null, which the guarded write takes as "no file expected".
  args["stamp"] = stamp.empty() ? Json(nullptr) : Json(stamp);
  return write_text_file_unless_changed(args, scope);
}

std::string base36(std::uint64_t value, size_t digits) {
  static constexpr const char* k_digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out(digits, '0');
  // Filled from the right, with leading zeros: 37 in 5 digits gives 00011. Higher digits that do
  // not fit are dropped.
  for (size_t i = digits; i > 0; --i) {
    out[i - 1] = k_digits[value % 36];
    value /= 36;
  }
  return out;
}

// The board's text under an id of its own, so that the copy is listed beside the board.
std::string with_new_board_id(const std::string& text, std::int64_t now_ms) {
  const std::string key = "\ntessivo-id: ";
  // The search starts at 3, the newline ending the opening "---", so that an empty front matter is
  // closed there too. An id line found after the closing mark belongs to the body, and the text is
  // returned unchanged.
  const auto front_end = text.find("\n---\n", 3);
  const auto at = text.find(key);
  if (text.rfind("---\n", 0) != 0 || at == std::string::npos || at > front_end) {
    return text;
  }
  const auto value = at + key.size();
  std::random_device random;
  // The modulus is 36 to the 5th power, 60466176, so the remainder fits the 5 digits.
  const std::string id =
      "board-" + std::to_string(now_ms) + "-" + base36(random() % (36ULL * 36 * 36 * 36 * 36), 5);
  return text.substr(0, value) + id + text.substr(text.find('\n', value));
}

std::string copy_name(const std::filesystem::path& file, std::int64_t now_ms, int n) {
  GDateTime* when = g_date_time_new_from_unix_utc(now_ms / 1000);
  gchar* stamp = g_date_time_format(when, "%Y-%m-%d %H%M%S");
  // For Plan.md at time 0 the first name is "Plan (conflict 1970-01-01 000000).md" and the second
  // ends in "000000 2).md". The time is UTC in whole seconds, so copies made within one second
  // need the number.
  std::string name = file.stem().string() + " (conflict " + stamp +
                     (n > 1 ? " " + std::to_string(n) : std::string()) + ").md";
  g_free(stamp);
  g_date_time_unref(when);
  return (file.parent_path() / name).string();
}

// The other program's file stays as it is; the board's text goes into a new file beside it.
std::string land_beside(const PendingWrite& write, const ScopeChecker& scope, std::int64_t now_ms) {
  const std::string text = with_new_board_id(write.text, now_ms);
  for (int n = 1; n <= 100; ++n) {
    const std::string path = copy_name(write.path, now_ms, n);
    auto written = guarded_write(path, text, "", scope);
    if (!written) {
      return "could not write beside it: " + written.error();
    }
    // The copy is written expecting no file, so a name already taken answers "changed" with
    // nothing written, and the next number is tried.
    if (written.value()["status"] != "changed") {
      return "changed outside; written beside it as " + path;
    }
  }
  return "changed outside; no free name beside it";
}

std::string land(const PendingWrite& write, const std::optional<std::string>& answered,
                 const ScopeChecker& scope, std::int64_t now_ms) {
  for (const std::string& stamp : stamps_of_ours(write, answered)) {
    auto written = guarded_write(write.path, write.text, stamp, scope);
    if (!written) {
      return written.error();
    }
    const std::string status = written.value()["status"];
    // "gone" ends the search as well: a file deleted or renamed by another program is not made
    // again, and the log line says so. Only "changed" leads on to the next stamp.
    if (status != "changed") {
      return status;
    }
  }
  return land_beside(write, scope, now_ms);
}

} // namespace

std::vector<std::string> land_pending_writes(PendingWrites& pending, const ScopeChecker& scope,
                                             std::int64_t now_ms) {
  std::vector<std::string> log;
  // take() empties the store, so each write gets one attempt here, and a failure shows up only as
  // its line in the returned log.
  for (const PendingWrite& write : pending.take()) {
    log.push_back(
        write.path + ": " +
        land(write, pending.answered(write.path, write.keeps_others_text), scope, now_ms));
  }
  return log;
}

} // namespace tessivo::shell::detail
