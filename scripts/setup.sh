#!/usr/bin/env bash
# Installs what Tessivo needs on a fresh Debian 12 machine: the system packages and npm packages that
# building and running need, and with --tests also what the test suites need.
# Usage: bash scripts/setup.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *) echo "usage: bash scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

APT_PACKAGES=(
  build-essential cmake pkg-config git ca-certificates
  # Fetches Node from the npm registry where Debian's is too old (scripts/setup-node.sh).
  curl
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libbrotli-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libsecret-1-dev
  # scripts/run.sh starts Tessivo under a virtual display and its own D-Bus session when there is none.
  xvfb xauth dbus dbus-x11
  xdg-utils
  # A Japanese UI face and a colour emoji face: a fresh Debian draws kana, kanji and emoji as boxes.
  fonts-noto-cjk fonts-noto-color-emoji
)
TEST_APT_PACKAGES=(
  libgtest-dev libgmock-dev
  # The native checks (scripts/tidy.sh): 22 leaves system headers alone, which 14 does not.
  clang-tidy-22
  webkit2gtk-driver gnome-keyring minisign
  # `ip`, to bring up loopback in the private network namespace of tests that own the engine's port.
  iproute2
  # Validating the installed desktop entry and AppStream metainfo.
  desktop-file-utils appstream
  # The Debian package: its manual pages are drawn from --help, and lintian checks it.
  help2man lintian
  # The e2e tests read the window's class (xwininfo, xprop) and press keys as a keyboard does (XTest).
  x11-utils libxtst6
)
[ "$tests" = 1 ] && APT_PACKAGES+=("${TEST_APT_PACKAGES[@]}")

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash scripts/setup-node.sh

# npm projects: each folder with a lockfile installs exactly what it pins.
# Third-party source packages never run their install scripts.
# third_party/whisper brings the whisper.cpp source tree that the build compiles.
projects=(frontend third_party/whisper)
[ "$tests" = 1 ] && projects+=(e2e)
for dir in "${projects[@]}"; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.tessivo-lock"
  if [ -f "$stamp" ] && cmp -s "$dir/package-lock.json" "$stamp"; then continue; fi
  extra=()
  [ "$dir" = third_party/whisper ] && extra+=(--ignore-scripts)
  (cd "$dir" && npm ci --no-audit --no-fund "${extra[@]}")
  node scripts/check-platform-bindings.mjs "$dir"
  cp "$dir/package-lock.json" "$stamp"
done
