#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test. Exits non-zero on the first
# failure.
#
#   scripts/test.sh              optimised build (-Og, no debug information, assertions on) in build-test/
#   scripts/test.sh --sanitize   the same at -O1 under AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --both       the plain build first, then the sanitizer build
#
# Further arguments after `--` go to ctest (e.g. `scripts/test.sh -- -R Nginx`).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

plain=1
sanitize=0
ctest_args=()
while (($#)); do
  case $1 in
    --sanitize) plain=0 sanitize=1 ;;
    --both) plain=1 sanitize=1 ;;
    --) shift; ctest_args=("$@"); break ;;
    -h|--help) sed -n '2,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "test.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/setup.sh"

jobs=$(nproc)
# Most tests wait on their servers and peers, so several run per core: three in the plain build,
# two under the sanitizers, whose tests use the processor far more; more makes the tests that watch
# a download's timing race the machine's load.
run_build() {
  local dir=$1 test_jobs=$2
  shift 2
  cmake -G Ninja -S "$root" -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  # ctest starts the longest tests first once it has timed a run; a new build folder gets the
  # times of a past run, so the minute-long video tests don't start last and hold up the end.
  local costs=$dir/Testing/Temporary/CTestCostData.txt
  if [ ! -s "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp "$root/testing/test_costs.txt" "$costs"
  fi
  ctest --test-dir "$dir" --output-on-failure -j"$test_jobs" "${ctest_args[@]}"
}

# Lightly optimised without debug information: the failures still name their functions, and the
# build takes a fraction of the time. The plain build is at -Og, which builds a tenth faster than
# -O1 for tests that take about as long; -O1 is the level the sanitizers are made for.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
plain_level=(-DCMAKE_C_FLAGS_RELWITHDEBINFO=-Og -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-Og)
sanitized_level=(-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1)
if ((plain)); then
  run_build "$root/build-test" $((jobs * 3)) "${flags[@]}" "${plain_level[@]}" -DZD_SANITIZE=OFF
fi
if ((sanitize)); then
  # The leak checker leaves out what system libraries keep for the process's life (the file says
  # which and why); the tests and every program they start inherit it. The sanitizer's hook on
  # __tls_get_addr is off: it takes a loaded library's thread-local block that starts 16 bytes into
  # a page for one of glibc 2.19 and reads the allocator's header before it as the block's bounds,
  # and the leak check at exit then dies scanning them (testing/tests/tls_block_at_exit.cpp). The
  # blocks are heap allocations the check reaches and scans as it does any other.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$root/scripts/lsan_suppressions.txt:print_suppressions=0 \
    run_build "$root/build-asan" $((jobs * 2)) "${flags[@]}" "${sanitized_level[@]}" -DZD_SANITIZE=ON
fi
