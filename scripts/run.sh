#!/usr/bin/env bash
# Sets up, builds and starts Tessivo (under a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh --no-tests
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a dbus-run-session -- build/native/src/Tessivo
fi
exec build/native/src/Tessivo
