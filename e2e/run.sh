#!/usr/bin/env bash
# Runs the end-to-end suite: the real Tessivo binary under Xvfb, driven through WebKitWebDriver,
# inside a private D-Bus session with an unlocked gnome-keyring (a real Secret Service).
# Usage: bash e2e/run.sh [test files...]   (default: every e2e/tests/*.test.mjs)
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$self")"

if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund
fi
export TESSIVO_BIN="${TESSIVO_BIN:-$(cd .. && pwd)/build/native/src/Tessivo}"
if [ ! -x "$TESSIVO_BIN" ]; then
  echo "e2e: $TESSIVO_BIN is missing; run bash scripts/build.sh first" >&2
  exit 1
fi

# No accessibility bus: it only slows every start under a bare D-Bus session.
export NO_AT_BRIDGE=1

if [ "${1:-}" = "--inside-session" ]; then
  shift
  # The keyring keeps its files in a throwaway home; the password only unlocks this test keyring.
  keyring_home="$(mktemp -d)"
  trap 'rm -rf "$keyring_home"' EXIT
  eval "$(printf 'tessivo-e2e' | HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets --daemonize)"
  export GNOME_KEYRING_CONTROL
  if [ $# -eq 0 ]; then
    # Files, not the folder: Node 22 takes a folder argument for a module path.
    set -- tests/*.test.mjs
  fi
  node --test --test-concurrency=2 "$@"
  exit $?
fi

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash "$self" --inside-session "$@"
