// The program's own arguments: --help and --version answer without a window; nothing else is
// taken, so a mistyped option never starts the program silently.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessivo {

struct CommandLine {
  enum class Action { Run, Print, Refuse };
  Action action = Action::Run;
  /** What to write: to standard output for Print, to standard error for Refuse. */
  std::string text;
  /** The process's status for Print (0) and Refuse (2). */
  int status = 0;
};

/** Reads argv[1...]. */
CommandLine parse_command_line(std::span<const char* const> args);

} // namespace tessivo
