#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over both programs' own sources (native/ and
# llm-helper/), one instance per core; any finding fails. Reads build/compile_commands.json, so it
# runs after scripts/build.sh. Generated sources live in build/ and third-party code in third_party/,
# so neither matches the file pattern.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p build -j "${TIDY_JOBS:-$(nproc)}" -quiet \
  -header-filter="^$root/(native|llm-helper)/" "^$root/(native|llm-helper)/" >"$log" 2>&1 || status=$?
# Only the findings: not the command lines nor the counts of warnings in system headers.
grep -v -e '^clang-tidy' -e 'warnings\? \(and [0-9]* errors\? \)\?generated\.$' \
  -e '^Suppressed [0-9]* warnings' -e 'Use -header-filter' -e '^Running clang-tidy' -e '^$' "$log" || true
exit "$status"
