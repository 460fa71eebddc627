#!/usr/bin/env bash
# Start-to-first-paint of the real Tessivo binary under a virtual display, with its own D-Bus
# session and a throwaway data folder.   first_paint.sh [PATH/TO/Tessivo] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:-$here/../../../build/native/src/Tessivo}")"
runs="${2:-5}"
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node "$here/first_paint.mjs" "$binary" "$runs"
