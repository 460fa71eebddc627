#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there (both programs side by
# side, the desktop entry, the icon theme files, the AppStream metainfo, all validated). As root it
# then builds the Debian package from the same build, reconfigured for a system package (one file
# recompiles and Tessivo relinks; the front end is not rebuilt), installs it into this system,
# checks the installed program, and removes the package and puts the build back as it was.
# Usage: bash scripts/test-install.sh   (after scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$root/build"
app_id=com.tessivo.app
version="$(sed -n 's/^project(Tessivo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

failures=0
check() {
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# A PNG of width x height pixels.
png_size() {
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"
}
icon_is() { [ "$(png_size "$1" 2>/dev/null)" = "$2" ]; }
# Every given line is a whole line of the file.
has_lines() {
  local file="$1" line
  shift
  for line in "$@"; do grep -qxF -- "$line" "$file" || return 1; done
}

prefix="$(mktemp -d)"
packaged=0
cleanup() {
  rm -rf "$prefix"
  if [ "$packaged" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tessivo >/dev/null 2>&1 || true
    cmake -S . -B "$build" -DTESSIVO_PACKAGED=OFF >/dev/null
    cmake --build "$build" --target Tessivo -j "$(nproc)" >/dev/null
  fi
}
trap cleanup EXIT

echo "-- cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in Tessivo tessivo-llm; do
  check "bin/$program installed and executable" test -x "$prefix/bin/$program"
done
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
# Silent: desktop-file-validate exits 0 on hints too (two main categories list Tessivo twice).
validates_silently() {
  local out
  out="$(desktop-file-validate "$1" 2>&1)" && [ -z "$out" ] || { echo "$out"; return 1; }
}
check "desktop entry validates without a word" validates_silently "$desktop"
check "desktop entry names its window class, icon, program, categories and both languages" \
  has_lines "$desktop" "StartupWMClass=$app_id" "Icon=$app_id" "Exec=Tessivo" "Name=Tessivo" \
  "Name[ja]=Tessivo" "GenericName[ja]=会議メモ" "Categories=Office;"
check "metainfo validates" appstreamcli validate --no-net "$metainfo"
check "metainfo lists the release $version" grep -q "<release version=\"$version\"" "$metainfo"
for size in 32 128 256; do
  check "${size} px icon" icon_is "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png" "${size}x${size}"
done
check "scalable icon" grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"

if [ "$(id -u)" -ne 0 ]; then
  echo "-- the Debian package is built and installed only as root (it goes into this system): skipped"
  [ "$failures" -eq 0 ]
  exit
fi

echo "-- cpack -G DEB from the build configured for a system package"
packaged=1
started=$SECONDS
cmake -S . -B "$build" -DTESSIVO_PACKAGED=ON >/dev/null
cmake --build "$build" --target Tessivo tessivo-llm tessivo_icons tessivo_debian_docs -j "$(nproc)" >/dev/null
deb="$build/tessivo_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
echo "package built in $((SECONDS - started)) s: $(du -h "$deb" | cut -f1)"
lintian_clean() {
  local out
  # Tags go to standard output; standard error carries lintian's own notes (running as root).
  out="$(lintian --fail-on error,warning "$deb")" && [ -z "$out" ] || { echo "$out"; return 1; }
}
check "lintian reports nothing on the package" lintian_clean
check "the description is Debian's synopsis and lines within 80 columns, with no list joining" \
  bash -c "dpkg-deb -f '$deb' Description | awk 'length > 80 { bad = 1 } /;/ { bad = 1 } END { exit bad }'"
check "package depends on the fonts and on the libraries it links" \
  bash -c "dpkg-deb -f '$deb' Depends | grep -q 'fonts-noto-cjk' && dpkg-deb -f '$deb' Depends | grep -q 'fonts-noto-color-emoji' && dpkg-deb -f '$deb' Depends | grep -q 'libwebkit2gtk-4.1'"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
check "package installs both programs in /usr/bin" test -x /usr/bin/Tessivo -a -x /usr/bin/tessivo-llm
check "installed desktop entry validates without a word" validates_silently "/usr/share/applications/$app_id.desktop"
# The installed program names no macOS folder and no folder of the machine it was built on.
names_no_build_folder() {
  local hits
  hits="$(strings /usr/bin/Tessivo | grep -e "Library/Application Support" -e "$root" -e "$build" || true)"
  [ -z "$hits" ] || { echo "$hits"; return 1; }
}
check "the installed program names no macOS or build folder" names_no_build_folder
check "manual pages and the copyright file are installed" \
  test -s /usr/share/man/man1/Tessivo.1.gz -a -s /usr/share/man/man1/tessivo-llm.1.gz -a -s /usr/share/doc/tessivo/copyright
version_out="$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 /usr/bin/Tessivo --version 2>&1)" && version_rc=0 || version_rc=$?
check "Tessivo --version prints \"Tessivo $version\" and exits 0 (got $version_rc: $version_out)" \
  test "$version_rc" -eq 0 -a "$version_out" = "Tessivo $version"
check "the installed program under Xvfb" env TESSIVO_BIN=/usr/bin/Tessivo bash e2e/run.sh packaged/installed.test.mjs

[ "$failures" -eq 0 ]
