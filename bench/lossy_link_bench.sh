#!/usr/bin/env bash
# One large file over a link with a long delay and lost packets: zarodownload's `get` against
# aria2c, both with 8 connections, from nginx in another network namespace (bench/lossy_link_bench.py
# says how the link is made: the kernel's netem queue where it has one, else a user-space bridge).
# Prints every run, the medians and the ratio beside its goal. Needs root.
#
#   bench/lossy_link_bench.sh [runs, default 2]
#
# ZD_BENCH_BUILD names another Release build folder (default build-bench); ZD_BENCH_SIZE_MIB the
# size (default 1024), ZD_BENCH_DELAY_MS the round trip (default 100), ZD_BENCH_LOSS the share lost
# each way (default 0.01).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-2}

"$root/bench/setup.sh" >&2
build=${ZD_BENCH_BUILD:-$root/build-bench}
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" --target zarodownload >&2
exec python3 "$root/bench/lossy_link_bench.py" "$build/programs/zarodownload" "$runs"
