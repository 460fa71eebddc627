#!/usr/bin/env bash
# Gives the build a Node that can run it: the one on PATH when it satisfies every `engines.node` of
# the npm projects, else Debian's nodejs when the archive's candidate does, else the official Node
# binary as the npm registry ships it (with npm beside it), checked against the integrity that
# scripts/node/package-lock.json pins. Stops with a message naming what is missing when it cannot.
# Environment (tests): TESSIVO_NODE_PREFIX (default /usr/local), TESSIVO_NODE_REGISTRY (default
# https://registry.npmjs.org), TESSIVO_NODE_LOCK (default scripts/node/package-lock.json).
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="${TESSIVO_NODE_PREFIX:-/usr/local}"
registry="${TESSIVO_NODE_REGISTRY:-https://registry.npmjs.org}"
lock="${TESSIVO_NODE_LOCK:-scripts/node/package-lock.json}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

fail() {
  echo "setup: $*" >&2
  exit 1
}

# The `"node": "<range>"` line of a package.json's engines.
engines_of() {
  sed -n '/"engines"/,/}/s/.*"node": *"\([^"]*\)".*/\1/p' "$1"
}

# a >= b for dotted versions.
version_ge() {
  [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | head -n1)" = "$2" ]
}

# The range forms the projects use: alternatives joined by "||", each "^X.Y.Z" or ">=X.Y.Z".
satisfies() {
  local version="$1" range="$2" alt
  while read -r alt; do
    case "$alt" in
      '^'*) [ "${version%%.*}" = "$(echo "${alt#^}" | cut -d. -f1)" ] && version_ge "$version" "${alt#^}" && return 0 ;;
      '>='*) version_ge "$version" "${alt#>=}" && return 0 ;;
      *) [ -n "$alt" ] && fail "cannot read the Node range \"$alt\"" ;;
    esac
  done < <(echo "$range" | sed 's/ *|| */\n/g; s/^ *//; s/ *$//')
  return 1
}

ranges=()
for project in frontend e2e; do
  [ -f "$project/package.json" ] || continue
  range="$(engines_of "$project/package.json")"
  [ -n "$range" ] || fail "$project/package.json states no engines.node"
  ranges+=("$range")
done
suitable() {
  local range
  for range in "${ranges[@]}"; do satisfies "$1" "$range" || return 1; done
}
needed="$(printf '%s\n' "${ranges[@]}" | sort -u | paste -sd';' | sed 's/;/; /g')"

# The version of the `node` on PATH, without its "v"; empty when there is none.
path_node_version() {
  local out
  out="$(node --version 2>/dev/null)" || return 0
  echo "${out#v}"
}

current="$(path_node_version)"
if [ -n "$current" ] && suitable "$current"; then
  exit 0
fi
if [ -n "$current" ]; then
  echo "setup: node $current on PATH is older than the front end needs ($needed)"
else
  echo "setup: no node on PATH; the front end needs $needed"
fi

# Debian's archive, when its candidate serves (Debian 12 has 18 only).
candidate="$(apt-cache policy nodejs 2>/dev/null | sed -n 's/^ *Candidate: *//p')"
candidate="${candidate#*:}"
candidate="$(echo "$candidate" | sed 's/[^0-9.].*//')"
if [ -n "$candidate" ] && suitable "$candidate"; then
  echo "setup: installing nodejs $candidate from Debian's archive"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
  current="$(path_node_version)"
  [ -n "$current" ] && suitable "$current" && exit 0
  fail "nodejs from Debian's archive left node ${current:-missing} on PATH; the front end needs $needed"
fi

# The official binary from the npm registry.
case "$(uname -m)" in
  x86_64) platform=linux-x64 ;;
  aarch64) platform=linux-arm64 ;;
  *) fail "no Node for $(uname -m) in scripts/node; install Node ($needed) and run setup again" ;;
esac
[ -f "$lock" ] || fail "$lock is missing"

# "<version> <integrity>" of a package in the lockfile.
locked() {
  sed -n "/\"node_modules\/$1\": {/,/}/{s/.*\"version\": *\"\([^\"]*\)\".*/\1/p;s/.*\"integrity\": *\"\([^\"]*\)\".*/\1/p}" "$lock" |
    head -n2 | paste -sd' '
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Downloads a package's tarball into $work/<name>.tgz and checks it against the lockfile.
fetch() {
  local name="$1" version integrity expected actual
  read -r version integrity <<<"$(locked "$name")"
  [ -n "$version" ] && [ -n "$integrity" ] || fail "$lock pins no version and integrity for $name"
  local url="$registry/$name/-/$name-$version.tgz"
  echo "setup: downloading $name $version"
  curl -fsSL --retry 2 -o "$work/$name.tgz" "$url" || fail "cannot download $url; install Node ($needed) and run setup again"
  [ "${integrity%%-*}" = sha512 ] || fail "$lock: unsupported integrity for $name"
  expected="$(echo "${integrity#sha512-}" | base64 -d | od -An -v -tx1 | tr -d ' \n')"
  actual="$(sha512sum "$work/$name.tgz" | cut -d' ' -f1)"
  [ "$expected" = "$actual" ] || fail "$name $version from $registry does not match the integrity in $lock"
  mkdir -p "$work/$name"
  tar -xzf "$work/$name.tgz" -C "$work/$name"
}

fetch "node-$platform"
fetch npm

home="$prefix/lib/tessivo-node"
$SUDO rm -rf "$home"
$SUDO mkdir -p "$home/lib/node_modules" "$prefix/bin"
$SUDO cp -a "$work/node-$platform/package/." "$home/"
$SUDO cp -a "$work/npm/package" "$home/lib/node_modules/npm"
# npm and npx find node through PATH, as their own launchers do in Node's distribution.
$SUDO ln -sfn ../lib/node_modules/npm/bin/npm-cli.js "$home/bin/npm"
$SUDO ln -sfn ../lib/node_modules/npm/bin/npx-cli.js "$home/bin/npx"
for tool in node npm npx; do
  $SUDO ln -sfn "$home/bin/$tool" "$prefix/bin/$tool"
done

installed="$("$prefix/bin/node" --version 2>/dev/null)" || fail "the installed $prefix/bin/node does not run on this machine"
current="$(path_node_version)"
if [ -z "$current" ] || ! suitable "$current"; then
  fail "installed node ${installed#v} in $prefix/bin, but the node on PATH is still ${current:-missing}: put $prefix/bin first on PATH"
fi
echo "setup: node $current and npm $(npm --version) in $prefix/bin"
