// Tessivo: takes no arguments; everything starts in run.
#include "lib/run.h"

int main() {
  return tessivo::run();
}
