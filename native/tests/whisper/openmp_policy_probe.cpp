// Starts as a transcribing program does and prints the settings OpenMP started with; the tests
// read its spin count (0 when waiting passively).
#include "passive_openmp.h"

#include <omp.h>

int main(int, char** argv) {
  tessivo::whisper::ensure_passive_openmp(argv);
  omp_display_env(1);
  return 0;
}
