#!/usr/bin/env bash
# The download list's frame time and memory with 0, 10,000 and 100,000 downloads on the CPU
# renderer (bench/list_frames_bench.cpp), in a Release build on a private Xvfb.
#
#   bench/list_frames.sh [counts...]
#
# ZD_BENCH_BUILD names another build folder (default build-bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZD_BENCH_BUILD:-$root/build-bench}
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" --target zd_list_frames_bench >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VORQ_DATA_DIR=$work HOME=$work exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/windows/list/zd_list_frames_bench" "$@"
