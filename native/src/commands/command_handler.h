// The dispatcher of the application's own commands: a table from name to handler.
#pragma once

#include <tessivo/shell.h>

namespace tessivo {

/** Answers the call when its name is one of the application's commands (exact, case-sensitive)
 *  and returns true; false for any other name, which the shell then rejects as not found.
 *  Synchronous commands are answered before it returns; download_whisper_model,
 *  scan_board_files, apple_llm_generate, apple_llm_availability and speech_recognizer_start go
 *  to the worker pool and answer when done. */
bool command_handler(shell::App& app, const shell::Invocation& call);

} // namespace tessivo
