// Building the application context on its own thread before the event loop starts.
#pragma once

#include <cstddef>
#include <functional>
#include <tessivo/result.h>
#include <tessivo/shell.h>

namespace tessivo {

inline constexpr std::size_t k_context_stack_size = 0x800000; // 8 MiB

/** Runs `build` on a thread named "tessivo-context" with a stack of `stack_size` bytes and waits
 *  for it. Errors: "unable to create thread with 8MiB stack: {system error}" and, when `build`
 *  throws, "generated application context panicked during creation". */
Result<shell::Context> build_context_on_thread(std::function<shell::Context()> build,
                                               std::size_t stack_size = k_context_stack_size);

} // namespace tessivo
