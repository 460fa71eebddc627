#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over both programs' own sources (native/ and
# llm-helper/), one instance per core; any finding fails, and so does a missing clang-tidy or an
# empty list of sources. Reads build/compile_commands.json, so it runs after scripts/build.sh.
# Generated sources live in build/ and third-party code in third_party/, so neither matches.
#
# Version 22, not Debian's default 14: 14 runs every check over the whole of the GTK, WebKit,
# nlohmann and gtest headers each source includes, which was more than half of its 11 minutes on
# 2 cores; 22 checks our code only. What is left is parsing those headers once per source: a
# precompiled header saved under a fifth of that, as the checks still walk all it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
tidy=clang-tidy-22
for tool in "$tidy" "run-$tidy"; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/setup.sh)" >&2; exit 1; }
done
ours="$root/(native|llm-helper)/"
pattern="^$ours"
sources="$(grep -cE "\"file\": \"$ours" build/compile_commands.json || true)"
[ "${sources:-0}" -gt 0 ] || { echo "no sources of ours in build/compile_commands.json" >&2; exit 1; }
echo "clang-tidy over $sources sources"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
# clang has an omp.h only with libomp installed; the OpenMP sources use GCC's, searched last.
"run-$tidy" -p build -j "${TIDY_JOBS:-$(nproc)}" -quiet -hide-progress \
  -extra-arg="-idirafter$(c++ -print-file-name=include)" \
  -header-filter="$pattern" "$pattern" >"$log" 2>&1 || status=$?
# Only the findings: not the notes on a source built twice (two programs share a main.cpp).
grep -v -e '^\[1/1\] ([0-9]/[0-9]) Processing file' -e '^$' "$log" || true
exit "$status"
