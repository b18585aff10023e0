#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer, and runs
# every test there. Exits non-zero on the first failure. ZD_TEST_PLAIN=1 also builds and tests
# the plain (unsanitized) build first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)
# Most tests wait on their servers and peers, so two run per core; more makes the tests that
# watch a download's timing race the machine's load.
test_jobs=$((jobs * 2))
run_build() {
  local dir=$1
  shift
  cmake -G Ninja -S "$root" -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$test_jobs"
}

# Lightly optimised without debug information: the sanitizers still name the functions in their
# reports, -O1 is the level they are made for, and the build takes a fraction of the time.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
       "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG")
if [ "${ZD_TEST_PLAIN:-0}" = 1 ]; then
  run_build "$root/build" "${flags[@]}"
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build "$root/build-asan" "${flags[@]}" -DZD_SANITIZE=ON
