#!/usr/bin/env bash
# Commands on every row of a long list and on every file of a large torrent
# (bench/select_ops_bench.cpp): with 100,000 downloads selected, pause, resume, add to a queue,
# move to a folder and delete from the list; on a runtime with the default connection budget, a
# resume that starts every download against an address that refuses, a pause, and a resume while
# the download limit is reached and then lifted; on those downloads, running and waiting for a
# connection, an add to a queue, a move to a folder, a pause, a resume again and a delete from the
# list; a torrent of 10,000 files unticked and ticked
# again in the add-torrent window and in the torrent files window. Each row prints the command's
# time (to the last slice of one carried out a slice per frame), its own work, and the longest
# frame-to-frame gap while it ran, against the goals of 1 s and 100 ms, and beneath it the longest a
# frame spent polling the jobs and drawing the window. Release build, CPU
# renderer, private Xvfb.
#
#   bench/select_ops.sh [downloads] [files] [selected]
#
# With `selected` below `downloads` that many rows spread over the list are selected instead of
# every row (bench/select_ops.sh 300000 10000 10000: 10,000 of 300,000).
#
# ZD_BENCH_BUILD names another build folder (default build-bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZD_BENCH_BUILD:-$root/build-bench}
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" --target zd_select_ops_bench >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VORQ_DATA_DIR=$work HOME=$work exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/windows/main/zd_select_ops_bench" "$@"
