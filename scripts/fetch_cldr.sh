#!/usr/bin/env bash
# Brings CLDR's plural rules (supplemental/plurals.json of the npm package cldr-core@48.0.0) into
# third_party/cldr (git-ignored); the build turns them into the plural table of i18n/. The tarball
# is checked against the package's published sha512 integrity value before anything is unpacked; a
# mismatch stops the setup.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="$root/third_party/cldr"
package="cldr-core@48.0.0"
integrity="sha512-iQnK68eOjEsHEOwCvi2CI7xbjcVlCdaSNTQrkwCgEMnyZUbHCgF0GPw2CXi0D2IGz+9Pj80cmcWzRFcF6zdrYQ=="
inner="package/supplemental/plurals.json"

if [ -f "$dest/.integrity" ] && [ "$(cat "$dest/.integrity")" = "$integrity" ] && [ -f "$dest/plurals.json" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package" >/dev/null)
tarball=$(ls "$work"/*.tgz)

actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "fetch_cldr: $package integrity mismatch" >&2
  echo "  expected $integrity" >&2
  echo "  got      $actual" >&2
  exit 1
fi

tar -xzf "$tarball" -C "$work" "$inner"
rm -rf "$dest"
mkdir -p "$dest"
mv "$work/$inner" "$dest/plurals.json"
printf '%s' "$integrity" >"$dest/.integrity"
echo "fetch_cldr: $package plural rules unpacked into third_party/cldr"
