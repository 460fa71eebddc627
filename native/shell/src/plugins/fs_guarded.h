// Reads and writes of files another program may change meanwhile: a read gives the file's stamp
// (size, modification time, content hash) with its text, and a write goes through only while the
// file still has the stamp the page last saw.
#pragma once

#include "core/scope.h"

#include <optional>
#include <string>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

/** "read_text_file_stamped" {path} → {text, stamp, utf8}; a missing file gives
 *  {text: null, stamp: null}. */
Result<Json> read_text_file_stamped(const Json& args, const ScopeChecker& scope);

/** "write_text_file_unless_changed" {path, data, stamp, copyTo?}: writes `data` atomically when
 *  the file still has `stamp` (null: no file expected). Answers {status, stamp}: "same" when the
 *  file already holds `data` or `data` is null (nothing written), "written", "gone" when a file
 *  with `stamp` was expected and there is none (nothing written), or "changed" with the file's
 *  own {text, utf8} when another program changed it (nothing written). A folder on the way that
 *  is missing is an error. Before writing over a file, `copyTo` (when given) receives its bytes
 *  unchanged. */
Result<Json> write_text_file_unless_changed(const Json& args, const ScopeChecker& scope);

} // namespace tessivo::shell::detail
