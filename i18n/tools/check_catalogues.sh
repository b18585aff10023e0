#!/bin/sh
# Checks the catalogues of the given languages (all shipped ones when none is given) against the
# texts the sources look up now:  i18n/tools/check_catalogues.sh [build folder] [tag ...]
#   e.g.  i18n/tools/check_catalogues.sh build-test de ja
# Builds zd_i18n_check in the build folder (default build-test) first.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=build-test
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
cmake --build "$build" --target zd_i18n_check >/dev/null
list=$(mktemp)
trap 'rm -f "$list"' EXIT
python3 "$root/i18n/tools/extract_texts.py" --root "$root" --out "$list"
if [ $# -eq 0 ]; then
  set -- $(ls "$root/i18n/catalogues" | sed -n 's/\.tsv$//p')
fi
files=
for tag in "$@"; do files="$files $root/i18n/catalogues/$tag.tsv"; done
exec "$build/i18n/zd_i18n_check" "$list" $files
