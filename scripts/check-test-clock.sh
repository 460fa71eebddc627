#!/usr/bin/env bash
# Tests that must not read real time: no sleeps, no clock reads, no timed waits (a busy machine
# makes those fail, or pass by luck). They run on a fake clock and wait for events; a test that
# never gets its event is ended by its own timeout. Benchmarks (*bench*) and the window probe are
# left out: measuring time is their job.
#   bash scripts/check-test-clock.sh FOLDER...
set -euo pipefail
pattern='sleep_for|sleep_until|usleep|nanosleep|steady_clock|system_clock|high_resolution_clock|wait_until *\(|wait_for *\('
status=0
for folder in "$@"; do
  while IFS= read -r -d '' file; do
    if grep -nE "$pattern" "$file"; then
      echo "$file: reads real time (see the list above)" >&2
      status=1
    fi
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) ! -name '*bench*' ! -name 'window_probe.h' -print0)
done
exit $status
