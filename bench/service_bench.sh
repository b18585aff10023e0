#!/usr/bin/env bash
# The headless service at scale: a list of 10,000, 100,000 and 300,000 downloads (start, resident
# memory, logic step, stop, one `zarodownload-cli status`) against the same service with an empty
# list, the idle service with 1,000 finished downloads, and 1,000 files of 100 KB handed over
# straight on the channel, as `zarodownload -d <url> -n` programs and through the MCP server (all
# at once and one at a time) against `aria2c -i list -j16` on a local nginx.
# Prints every run, the medians and the figures beside their goals (bench/service_bench.py says
# what each row measures).
#
#   bench/service_bench.sh [runs, default 3]
#
# ZD_BENCH_BUILD names another build folder (Release at -O2, without debug information; built -j4) (default build-bench); ZD_BENCH_PROGRAMS
# names a folder of built programs to measure instead (no build). ZD_BENCH_ROWS picks rows
# ("list status idle adds"; status, a list of 1,000,000, only when named), ZD_BENCH_ADDS the ways of handing links over ("channel hand_off at_once one_by_one");
# ZD_BENCH_IDLE sets the idle window in seconds (default 60).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}

"$root/bench/setup.sh" >&2
programs=${ZD_BENCH_PROGRAMS:-}
if [[ -z $programs ]]; then
  build=${ZD_BENCH_BUILD:-$root/build-bench}
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DZD_BUILD_TESTS=OFF >&2
  cmake --build "$build" -j4 --target zarodownload zarodownload-app zarodownload-mcp zarodownload-cli >&2
  programs="$build/programs"
fi
command -v strace >/dev/null || echo "strace is missing: the idle row counts no system calls" >&2
exec python3 "$root/bench/service_bench.py" "$programs" "$runs"
