#!/usr/bin/env bash
# Installs what the build and the tests need and brings the QuickJS sources and CLDR's plural rules.
# Idempotent: packages already present are left alone and `apt-get update` runs only when something
# is missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  # build
  cmake ninja-build ccache g++ pkg-config patch
  # libraries
  libcurl4-openssl-dev libssl-dev libidn2-dev zlib1g-dev
  libdw-dev libasio-dev nlohmann-json3-dev rapidjson-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev
  libsecret-1-dev libre2-dev libbrotli-dev libicu-dev libunistring-dev libldns-dev libxml2-dev
  # torrents; a tracker and a second client as peers of the swarm tests
  libtorrent-rasterbar-dev opentracker aria2
  # torrent makers whose info hashes ours must match, and a reader of our .torrent files
  mktorrent transmission-cli
  # crash dumps: the tools that must open them
  elfutils gdb
  # test peers and services
  nginx-light dbus-daemon gnome-keyring dnsmasq-base unbound iproute2
  # FTP servers (pure-ftpd is unpacked below: its package conflicts with vsftpd)
  vsftpd libsodium23
  # translations: country names, the system's locales, a bidi renderer for the tests
  python3 iso-codes locales-all libfribidi-bin
  # desktop proxy settings
  libproxy-dev
  # proxies and a FAT tool for the tests
  squid microsocks dante-server dosfstools
  # readers of the list file in the store tests
  jq python3
  # external tools: archives, signature checks, and the system's own tools as test peers
  # the remote control: request heads; sslscan probes its TLS versions and suites in the tests
  libhttp-parser-dev sslscan libqrencode-dev
  # the remote control's phone page, driven in a headless browser by the tests
  chromium
  libarchive-dev gpg gpgv yt-dlp ffmpeg gallery-dl
  # archive extraction: 7-Zip in its sandbox and the tools that make the test archives
  7zip p7zip-full bubblewrap zip xz-utils
  # the scheduler's power and network layers: sd-bus, a mock logind, a shifted clock for the tests
  libsystemd-dev python3-dbusmock faketime
  # the window: toolkit, SDL, fonts, shaping, theme files, the desktop's settings over D-Bus
  libimgui-dev libsdl2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libtomlplusplus-dev
  # pictures for the window: PNG, JPEG, WebP and SVG through SDL_image
  libsdl2-image-dev
  # window tests: a private X server with Mesa, window tools, screenshots and the fonts they draw
  xvfb xauth x11-utils xdotool imagemagick libgl1-mesa-dri libglx-mesa0
  fonts-dejavu-core fonts-liberation fonts-noto-core fonts-noto-cjk fonts-wine
  # native-messaging peers: a browser for the host's registration test
  chromium
  # the pairing QR code, and its check: drawn to PNG and read back
  libqrencode-dev libpng-dev zbar-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm ships with the nodejs of some machines; Debian's own npm package conflicts with that one.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# nginx-light starts a default site on port 80 when installed; the tests start their own instances.
if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet nginx 2>/dev/null; then
  systemctl stop nginx || true
fi

# pure-ftpd can't be installed beside vsftpd, so the tests run a private copy of its binaries.
pure_ftpd_dir=/opt/pure-ftpd-local
if [ ! -x "$pure_ftpd_dir/usr/sbin/pure-ftpd" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/zarodownload/debs"
  mkdir -p "$cache"
  if ! ls "$cache"/pure-ftpd_*.deb >/dev/null 2>&1; then
    echo "setup: fetching pure-ftpd into $cache"
    (cd "$cache" && apt-get download pure-ftpd) ||
      { "${sudo_cmd[@]}" apt-get update -q && (cd "$cache" && apt-get download pure-ftpd); }
  fi
  "${sudo_cmd[@]}" mkdir -p "$pure_ftpd_dir"
  for deb in "$cache"/pure-ftpd_*.deb; do
    "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$pure_ftpd_dir"
  done
fi

# The official MCP SDK for the MCP server's client test (test-only, never at test time).
if [ ! -d "$root/mcp/tests/sdk/node_modules/@modelcontextprotocol/sdk" ]; then
  (cd "$root/mcp/tests/sdk" && npm ci --no-audit --no-fund)
fi

"$root/scripts/fetch_quickjs.sh"
"$root/scripts/fetch_cldr.sh"

# The phone page's browser test drives Chromium through playwright-core (test only, pinned by its lock file).
if [ ! -d "$root/app/remote/tests/browser/node_modules/playwright-core" ]; then
  (cd "$root/app/remote/tests/browser" && npm ci --no-audit --no-fund)
fi
