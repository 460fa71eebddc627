#!/usr/bin/env bash
# Configures and builds both programs, the embedded front end and the native tests into build/.
# Usage: bash scripts/build.sh [--no-tests]   (--no-tests: the programs only, without GoogleTest)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
tests=ON
[ "${1:-}" = --no-tests ] && tests=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIVO_BUILD_TESTS="$tests" >/dev/null
cmake --build build -j "$jobs"
