// The dispatcher of the application's own nine commands.
#pragma once

#include <tessivo/shell.h>

namespace tessivo {

/** Answers the call when its name is one of the nine commands (exact, case-sensitive) and
 *  returns true; false for any other name, which the shell then rejects as not found.
 *  Synchronous commands are answered before it returns; download_whisper_model,
 *  apple_llm_generate and apple_llm_availability go to the worker pool and answer when done. */
bool command_handler(shell::App& app, const shell::Invocation& call);

} // namespace tessivo
