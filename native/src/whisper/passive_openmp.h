// OpenMP's wait policy for the programs that transcribe.
#pragma once

namespace tessivo::whisper {

/** whisper runs on OpenMP's worker threads, which by default spin between the many small steps
 *  of a run; when the machine is busy (the web view draws, other programs run) a spinner that
 *  loses its core stalls all the others, and runs were measured fifteen to twenty times slower
 *  than with passive waiting. OpenMP reads its settings once, as the program loads, so when
 *  OMP_WAIT_POLICY is unset this sets it to PASSIVE and starts the program again in place (same
 *  process, same arguments). Call it first thing in main; returns when nothing needs doing or
 *  the restart failed. */
void ensure_passive_openmp(char** argv);

} // namespace tessivo::whisper
