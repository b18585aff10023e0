#!/usr/bin/env bash
# Installs what the benchmark needs beyond the build: the rivals (aria2c, curl, transmission-cli; mktorrent
# and opentracker for the torrent row), the measuring tools
# (valgrind, strace, GNU time for peak memory) and the loop-device tools of the slow-disk scenario. Idempotent.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

packages=(aria2 curl valgrind nginx-light util-linux e2fsprogs python3 strace time transmission-cli mktorrent opentracker)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "bench setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
