#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test suite: native (CTest, clang-tidy), front
# end (Vitest, type check, ESLint), end to end (the real Tessivo binary under Xvfb through
# WebKitWebDriver) and the installed program (cmake --install, and as root the Debian package).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/build.sh

passed=0
failed=0
suite() {
  local name="$1"
  shift
  echo "== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "== $name FAILED"; fi
}

suite "setup scripts" bash -c 'node --test scripts/tests/*.test.mjs'
suite "native tests" bash -c 'cd build && ctest --output-on-failure -j "$(nproc)" -LE bench'
# clang-tidy alone, not beside the front-end suites: it keeps both cores busy, and Vitest's layer test
# times ESLint.
suite "native checks" bash scripts/tidy.sh
suite "front-end checks" bash -c 'cd frontend && npx tsc -b && npx eslint . --max-warnings=0'
suite "front-end tests" bash -c 'cd frontend && npx vitest run'
suite "end-to-end tests" bash e2e/run.sh
suite "install and package" bash scripts/test-install.sh

echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
