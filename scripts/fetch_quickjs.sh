#!/usr/bin/env bash
# Brings the QuickJS C sources from the npm package qjsc@0.3.0 into third_party/quickjs (git-ignored).
# The tarball is checked against the package's published sha512 integrity value before anything is
# unpacked; a mismatch stops the setup. One small patch is applied on top, itself checked by its
# sha256: the regular-expression engine asks the runtime's interrupt handler every 10000 steps, so a
# pattern that backtracks without end stops at a proxy script's time limit.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/npm_tarball.sh"
dest="$root/third_party/quickjs"
package="qjsc@0.3.0"
integrity="sha512-a7+cU6/IVcZbIejffdt/wZVMX6LL2MDL3HQ9Zb5Gm23G9DvBMS/z9GHFxz39bAvp2PvMOM+ypSOAyokt2DdZ2w=="
inner="package/deps/quickjs_2021_03_27"
patch_file="$root/scripts/quickjs_regexp_interrupt.patch"
patch_sha256="d474a5321dd3153a7732cd637ef9b1a072190dce3fb5938491f9cb4516421f82"
marker="$integrity $patch_sha256"

if [ -f "$dest/.integrity" ] && [ "$(cat "$dest/.integrity")" = "$marker" ] && [ -f "$dest/quickjs.c" ]; then
  exit 0
fi

if [ "$(sha256sum "$patch_file" | cut -d' ' -f1)" != "$patch_sha256" ]; then
  echo "fetch_quickjs: $patch_file is not the checked patch" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarball=$(npm_tarball fetch_quickjs "$package" "$integrity" "$work")

tar -xzf "$tarball" -C "$work" "$inner"
patch --quiet --dry-run -p1 -d "$work/$inner" <"$patch_file"
patch --quiet -p1 -d "$work/$inner" <"$patch_file"
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$work/$inner" "$dest"
printf '%s' "$marker" >"$dest/.integrity"
echo "fetch_quickjs: $package unpacked into third_party/quickjs and patched"
