#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test suite: native (CTest), front end (Vitest,
# type check, ESLint) and end to end (the real Tessivo binary under Xvfb through WebKitWebDriver).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

status=0
echo "== native tests"
(cd build && ctest --output-on-failure -j "$(nproc)" -LE bench) || status=1

echo "== front-end checks"
(cd frontend && npx tsc -b && npx eslint . --max-warnings=0) || status=1
echo "== front-end tests"
(cd frontend && npx vitest run) || status=1

if [ -f e2e/run.sh ]; then
  echo "== end-to-end tests"
  bash e2e/run.sh || status=1
fi
exit $status
