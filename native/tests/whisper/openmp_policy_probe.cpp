// Starts as a transcribing program does and prints the settings OpenMP started with; the tests
// read its spin count (0 when waiting passively).
#include <omp.h>

int main() {
  omp_display_env(1);
  return 0;
}
