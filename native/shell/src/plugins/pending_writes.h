// Board writes the page has made but may not live to finish: it hands the shell each board's
// newest file text as it changes, and the shell writes what it still holds when the program ends
// without the page (the display gone, the web process dead), with the page's own guarded write.
#pragma once

#include "core/scope.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tessivo/shell.h>
#include <vector>

namespace tessivo::shell::detail {

/** One board's newest text, as the page would write it. */
struct PendingWrite {
  std::string board;
  /** The page's change count when the text was made: a higher one is newer. */
  std::uint64_t seq = 0;
  std::string path;
  std::string text;
  /** The file's stamp as the page last saw it; empty: the page expects no file. */
  std::string stamp;
  /** The file held text Tessivo does not write: a write over it would lose that. */
  bool keeps_others_text = false;
};

class PendingWrites {
public:
  /** Holds `write` unless the board's held or settled text is as new or newer. */
  void offer(PendingWrite write);
  /** The page's own write of the board's text `seq` landed: nothing up to it is held. */
  void settle(const std::string& board, std::uint64_t seq);
  /** The page's guarded write of `path` was answered with `stamp`; `written` when it wrote. */
  void note_answer(const std::string& path, const std::string& stamp, bool written);
  /** A new page counts its changes from the start again: nothing of the old one is kept. */
  void forget_page();
  /** What is held, to be written now; nothing stays held. */
  std::vector<PendingWrite> take();
  /** The stamp of the last guarded answer for `path`; with `written_only`, only when that
   *  answer was a write (a check leaves another program's text in the file). */
  std::optional<std::string> answered(const std::string& path, bool written_only) const;

private:
  struct Answer {
    std::string stamp;
    bool written = false;
  };
  mutable std::mutex m_mutex;
  std::map<std::string, PendingWrite> m_held;
  std::map<std::string, std::uint64_t> m_settled;
  std::map<std::string, Answer> m_answers;
};

/** "offer" {board, seq, path, text, stamp, keepsOthersText} and "settle" {board, seq}. */
std::optional<Result<Json>> run_pending_writes_command(const std::string& command, const Json& args,
                                                       PendingWrites& pending);

/** Writes what `pending` holds over its files, each only while the file is as the page last saw
 *  it or as its last guarded answer left it; a file changed by another program (or holding its
 *  text) stays, and the board's text goes beside it as a board of its own. Returns one line per
 *  board for the log. `now_ms` names the copies. */
std::vector<std::string> land_pending_writes(PendingWrites& pending, const ScopeChecker& scope,
                                             std::int64_t now_ms);

} // namespace tessivo::shell::detail
