#!/usr/bin/env bash
# Installs what the build and the tests need and brings the QuickJS sources and CLDR's plural rules.
# Idempotent: packages already present are left alone and `apt-get update` runs only when something
# is missing.
#
#   scripts/setup.sh          everything: building, running and the tests' peers and fixtures
#   scripts/setup.sh --run    only what building and running the programs need (scripts/run.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

only_run=0
case ${1:-} in
  --run) only_run=1 ;;
  "") ;;
  *) echo "setup.sh: unknown option $1 (--run or nothing)" >&2; exit 2 ;;
esac

# Building and running the programs.
run_packages=(
  # build
  cmake ninja-build ccache g++ lld pkg-config patch python3
  # libraries
  libcurl4-openssl-dev libssl-dev libidn2-dev zlib1g-dev
  libdw-dev libasio-dev nlohmann-json3-dev rapidjson-dev libspdlog-dev libfmt-dev
  libsecret-1-dev libre2-dev libbrotli-dev libicu-dev libunistring-dev libldns-dev libxml2-dev
  libtorrent-rasterbar-dev libarchive-dev libproxy-dev libhttp-parser-dev libqrencode-dev libsystemd-dev
  # the service's allocator
  libjemalloc-dev
  # country names (built into the program); the server's country (MaxMind's GeoLite country data read
  # with libGeoIP) and the flags beside it
  iso-codes geoip-database libgeoip-dev famfamfam-flag-png
  # archive extraction: 7-Zip in its sandbox; signature checks of tool installs
  7zip p7zip-full bubblewrap gpg gpgv
  # the window's foundation: toolkit, SDL, fonts, shaping, theme files; pictures through SDL_image,
  # their sizes read from their headers before decoding (stb_image, libwebp)
  libimgui-dev libsdl2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libtomlplusplus-dev libsdl2-image-dev
  libstb-dev libwebp-dev
  # sound files the user picks in the Ogg Vorbis format
  libvorbis-dev
  # the windows published to screen readers: the accessibility toolkit and its bus bridge
  libatk1.0-dev libatk-bridge2.0-dev
  # the desktop registration: GLib's key-file reader; the magnet and .torrent defaults and the MIME cache
  libglib2.0-dev xdg-utils desktop-file-utils
  # file-type icons: the MIME database and the icon theme used when the desktop's has no picture
  shared-mime-info adwaita-icon-theme
)

# The tests only: their framework, peers, servers, browsers and fixtures.
test_packages=(
  libgtest-dev libgmock-dev
  # a tracker and a second client as peers of the swarm tests
  opentracker aria2
  # torrent makers whose info hashes ours must match, and a reader of our .torrent files
  mktorrent transmission-cli
  # crash dumps: the tools that must open them
  elfutils gdb
  # test peers and services; lighttpd (its ranges switched off), busybox httpd and apache2 (Digest
  # and Basic logins) as web servers
  nginx-light lighttpd dbus-daemon gnome-keyring dnsmasq-base unbound iproute2 busybox apache2
  # FTP servers (pure-ftpd is unpacked below: its package conflicts with vsftpd)
  vsftpd libsodium23
  # translations: the system's locales, a bidi renderer
  locales-all libfribidi-bin
  # proxies and a FAT tool
  squid microsocks dante-server dosfstools
  # readers of the list file in the store tests
  jq
  # the country lookup's yardstick
  geoip-bin
  # the remote control: sslscan probes its TLS versions and suites
  sslscan
  # the remote control's phone page and the browser host's registration, driven in a headless browser
  chromium
  # the system's own external tools as test peers
  yt-dlp ffmpeg gallery-dl
  # tools that make the test archives
  zip xz-utils
  # the scheduler's power and network layers: a mock logind, a shifted clock
  python3-dbusmock faketime
  # the file pickers: the test's own portal (python3-dbus) and the fallback dialog
  python3-dbus python3-gi zenity
  # window tests: a private X server with Mesa, window tools, the hand's XTest input, the clipboard peer, screenshots and the fonts they draw;
  # a window manager for the moves, frames and window states of the caption tests
  xvfb xauth x11-utils xdotool libxtst-dev xclip imagemagick libgl1-mesa-dri libglx-mesa0 openbox
  fonts-dejavu-core fonts-liberation fonts-noto-core fonts-noto-cjk fonts-wine
  # the pairing QR code, and its check: drawn to PNG and read back
  libpng-dev zbar-tools
  # reading the translated windows' screenshots back (OCR) in Russian, Japanese and Arabic
  tesseract-ocr tesseract-ocr-rus tesseract-ocr-jpn tesseract-ocr-ara
  # screen-reader tests: the accessibility bus and its launcher, AT-SPI clients, a screen reader
  # speaking through speech-dispatcher's dummy output
  at-spi2-core python3-pyatspi python3-dogtail orca speech-dispatcher
  # the install step's checks: the .deb's library dependencies, and GIO's launcher of desktop entries
  dpkg-dev libglib2.0-bin
  # the built-in icon sets' sources (ui/icons/tools/gather_builtin_sets.py): the desktop themes the
  # pictures come from and the SVG renderer that draws the sizes a theme lacks
  breeze-icon-theme tango-icon-theme gnome-icon-theme oxygen-icon-theme elementary-xfce-icon-theme librsvg2-bin
)

packages=("${run_packages[@]}")
((only_run)) || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm ships with the nodejs of some machines; Debian's own npm package conflicts with that one.
if ((!only_run)) && ! command -v npm >/dev/null 2>&1; then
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

"$root/scripts/fetch_quickjs.sh"
"$root/scripts/fetch_cldr.sh"
((only_run)) && exit 0

# nginx-light, lighttpd and apache2 start a default site on port 80 when installed; the tests start
# their own instances.
for site in nginx lighttpd apache2; do
  if command -v systemctl >/dev/null 2>&1 && systemctl is-active --quiet "$site" 2>/dev/null; then
    systemctl stop "$site" || true
  fi
done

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

# The phone page's browser test drives Chromium through playwright-core (test only, pinned by its lock file).
if [ ! -d "$root/app/remote/tests/browser/node_modules/playwright-core" ]; then
  (cd "$root/app/remote/tests/browser" && npm ci --no-audit --no-fund)
fi
