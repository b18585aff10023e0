#!/usr/bin/env bash
# A torrent from an aria2c seeder on 127.0.0.1: zarodownload's `torrent-get` of a magnet link naming
# the seeder against aria2c and transmission-cli as leechers of the same seeder (bench/torrent_bench.py
# says what is measured). Prints every run, the medians and the ratios beside the goals.
#
#   bench/torrent_bench.sh [runs, default 3]
#
# ZD_BENCH_BUILD names another build folder (Release at -O2, without debug information; built -j4) (default build-bench); ZD_BENCH_TORRENT_MIB the
# size (default 1024); ZD_BENCH_TORRENT_CLIENTS the leechers.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}

"$root/bench/setup.sh" >&2
build=${ZD_BENCH_BUILD:-$root/build-bench}
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" -j4 --target zarodownload >&2
exec python3 "$root/bench/torrent_bench.py" "$build/programs/zarodownload" "$runs"
