#!/usr/bin/env bash
# Installs what is missing, builds the programs (no tests) and runs the command-line mode through
# zarodownload-cli with the given arguments, e.g. `scripts/run.sh get https://example.com/file.iso`.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" >&2

build="$root/build-run"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" -j"$(nproc)" --target zarodownload zarodownload-cli >&2
exec "$build/programs/zarodownload-cli" "$@"
