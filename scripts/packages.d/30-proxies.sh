#!/usr/bin/env bash
# The SOCKS4/SOCKS4A test peer: the npm package socks4, installed into a fixed folder that the
# tests put on NODE_PATH. Idempotent: nothing is fetched when the pinned version is present.
set -euo pipefail
peers=/opt/velmora-peers
version=0.1.1

if [[ -f "$peers/node_modules/socks4/package.json" ]] &&
   grep -q "\"version\" *: *\"$version\"" "$peers/node_modules/socks4/package.json"; then
  exit 0
fi

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
if ! command -v npm >/dev/null 2>&1; then
  # Debian's nodejs comes without npm; a node that ships its own npm conflicts with Debian's.
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
fi
"${sudo_cmd[@]}" mkdir -p "$peers"
"${sudo_cmd[@]}" npm install --prefix "$peers" --no-audit --no-fund --no-save "socks4@$version"
