#!/usr/bin/env bash
# Installs everything Tessivo needs on a fresh Debian 12 machine: system packages and npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libbrotli-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libsecret-1-dev
  libgtest-dev libgmock-dev
  # The native checks (scripts/tidy.sh): 22 leaves system headers alone, which 14 does not.
  clang-tidy-22
  xvfb xauth webkit2gtk-driver gnome-keyring dbus dbus-x11 minisign
  xdg-utils
  # `ip`, to bring up loopback in the private network namespace of tests that own the engine's port.
  iproute2
  # Validating the installed desktop entry and AppStream metainfo.
  desktop-file-utils appstream
  # The e2e tests read the window's class (xwininfo, xprop) and press keys as a keyboard does (XTest).
  x11-utils libxtst6
  # A Japanese UI face and a colour emoji face: a fresh Debian draws kana, kanji and emoji as boxes.
  fonts-noto-cjk fonts-noto-color-emoji
)

missing=()
command -v node >/dev/null || missing+=(nodejs npm)
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm projects: each folder with a lockfile installs exactly what it pins.
# Third-party source packages never run their install scripts.
for dir in frontend e2e third_party/whisper; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.tessivo-lock"
  if [ -f "$stamp" ] && cmp -s "$dir/package-lock.json" "$stamp"; then continue; fi
  extra=()
  [ "$dir" = third_party/whisper ] && extra+=(--ignore-scripts)
  (cd "$dir" && npm ci --no-audit --no-fund "${extra[@]}")
  cp "$dir/package-lock.json" "$stamp"
done
