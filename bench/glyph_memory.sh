#!/usr/bin/env bash
# Resident memory of the shaped text path: a window on a private Xvfb paints 100,000 distinct
# strings through the glyph cache, once with OpenGL and once with the SDL renderer, and prints the
# resident growth of each (goal: under 16 MiB) with the heap in use and the cache's figures.
#
#   bench/glyph_memory.sh [strings, default 100000]
#
# ZD_BENCH_BUILD names another Release build folder (default build-bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
strings=${1:-100000}
build=${ZD_BENCH_BUILD:-$root/build-bench}
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" --target zd_glyph_bench >&2
for renderer in opengl sdl; do
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/ui/zd_glyph_bench" "$renderer" "$strings"
  echo
done
