// Tessivo: takes no arguments; everything starts in run.
#include "lib/run.h"

#ifdef TESSIVO_HAS_PASSIVE_OPENMP
#include "passive_openmp.h"
#endif

int main(int, char** argv) {
#ifdef TESSIVO_HAS_PASSIVE_OPENMP
  tessivo::whisper::ensure_passive_openmp(argv);
#else
  (void)argv;
#endif
  return tessivo::run();
}
