#include "passive_openmp.h"

#include <cstdlib>
#include <unistd.h>

namespace tessivo::whisper {

void ensure_passive_openmp(char** argv) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || argv == nullptr || argv[0] == nullptr) {
    return; // already chosen, by the user or by the first start
  }
  ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
  ::execv("/proc/self/exe", argv);
  // Still here: the program goes on with OpenMP's default policy.
}

} // namespace tessivo::whisper
