#!/usr/bin/env bash
# Installs what building and running need, builds the programs (no tests) into build-run/programs/
# and runs the command-line mode through zarodownload-cli with the given arguments, e.g.
# `scripts/run.sh get https://example.com/file.iso`. The installing and building say nothing unless
# they fail; their output is kept in build-run/run.log.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-run"
log="$build/run.log"
mkdir -p "$build"
: >"$log"

# A step whose output goes to the log; on failure the end of the log is shown and the run stops.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "run.sh: this step failed: $*" >&2
    echo "run.sh: the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

if [ ! -x "$build/programs/zarodownload-cli" ]; then
  echo "run.sh: installing what is missing and building the programs (once; the output goes to $log)" >&2
fi
quietly "$root/scripts/setup.sh" --run
quietly cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_BUILD_TESTS=OFF
# The programs and every file the README's install step installs.
quietly cmake --build "$build" -j"$(nproc)" --target zd_installable
exec "$build/programs/zarodownload-cli" "$@"
