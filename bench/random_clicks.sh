#!/usr/bin/env bash
# Seeded random input over the real program on a private Xvfb with openbox (see
# bench/random_clicks_bench.cpp): after each sequence the program must still run, answer and sleep.
#
#   bench/random_clicks.sh [seed, default 1] [sequences, default 10] [steps, default 200] [first, default 1]
#
# ZD_BENCH_BUILD names the build folder with the tests' fixtures (default build-test).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZD_BENCH_BUILD:-$root/build-test}
cmake --build "$build" --target zd_random_clicks_bench zarodownload zarodownload-app >&2
ZD_PROGRAM=$build/programs/zarodownload exec "$build/testing/zd_random_clicks_bench" "$@"
