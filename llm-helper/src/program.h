// tessivo-llm's main loop: one task per input line, at most two answered at a time.
#pragma once

#include "model.h"

namespace tessivo::llm {

/** Writes the start-up line, answers every line read from `in_fd` on `out_fd`, and returns the
 *  exit status (0) once the input has ended and every line read has been answered. */
int run_program(ModelLayer& model, int in_fd, int out_fd, int err_fd);

} // namespace tessivo::llm
