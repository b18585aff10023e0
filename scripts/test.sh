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

# The build and the tests run in a home of their own, fresh for each build folder, with no display
# and no session bus of the user's: a test that wrote into the home, or reached a program of the
# user's, fails the run (see run_build). The build keeps the user's compiler cache.
CCACHE_DIR=$(ccache -k cache_dir 2>/dev/null || echo "${XDG_CACHE_HOME:-$HOME/.cache}/ccache")
export CCACHE_DIR
unset DISPLAY WAYLAND_DISPLAY VORQ_DATA_DIR
enter_test_home() {
  local home=$1
  rm -rf "$home"
  mkdir -p "$home"
  chmod 700 "$home"
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/.runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # The session bus of this home, which no one runs: nothing starts one (and a keyring on it).
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
}
# Every file below the home with its checksum, and every folder and link; not the files the window
# program below keeps in its data folder (its list, logs and sockets), which it writes itself.
home_listing() {
  (cd "$HOME" && { find . -mindepth 1 -type f -exec sha256sum {} +; find . -mindepth 1 ! -type f -printf '%p\n'; }) |
    grep -Ev '^([0-9a-f]{64}  )?\./\.local/share/zarodownload/(downloads\.json.*|logs/.*|run/.*)$' | LC_ALL=C sort
}

# A window program on the home's default data folder, as a user has one open while the tests run:
# a test whose program reached it (handed its start over instead of running) fails. Its own Xvfb.
user_program=
user_display=
start_user_program() {
  local dir=$1 fd_file=$dir/user-display
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  user_display=$!
  local until=$((SECONDS + 30))
  while [ ! -s "$fd_file" ] && ((SECONDS < until)); do sleep 0.1; done
  [ -s "$fd_file" ] || { echo "test.sh: Xvfb did not start" >&2; return 1; }
  local data=$XDG_DATA_HOME/zarodownload
  mkdir -p "$data" "$HOME/Downloads"
  echo '{"version": 3, "next_id": 1, "items": [], "settings": {"language_asked": true, "show_start_dialog": false}}' \
    >"$data/downloads.json"
  local display
  display=:$(cat "$fd_file")
  rm -f "$fd_file"
  DISPLAY=$display VORQ_RENDERER=opengl VORQ_UPDATE_FEED=http://127.0.0.1:9/feed.json \
    "$dir/programs/zarodownload" >"$dir/user-program.log" 2>&1 &
  user_program=$!
  # Up once it serves its data folder's channel and drew its first frame, with the windows of its start.
  local log=$dir/user-program.log
  until=$((SECONDS + 60))
  while ! { [ -s "$data/ipc.json" ] && grep -q 'first frame drawn' "$log"; } && ((SECONDS < until)) &&
    kill -0 "$user_program" 2>/dev/null; do sleep 0.2; done
  [ -s "$data/ipc.json" ] && grep -q 'first frame drawn' "$log" ||
    { echo "test.sh: the window program did not start:" >&2; cat "$log" >&2; return 1; }
}
# The windows the program opened so far (a start handed to it opens one).
user_windows() { grep -c 'window opened' "$1/user-program.log" || true; }
stop_user_program() {
  [ -n "$user_program" ] && kill "$user_program" 2>/dev/null && wait "$user_program" 2>/dev/null
  [ -n "$user_display" ] && kill "$user_display" 2>/dev/null && wait "$user_display" 2>/dev/null
  user_program= user_display=
}
trap stop_user_program EXIT

jobs=$(nproc)
# Most tests wait on their servers and peers, so several run per core: three in the plain build,
# two under the sanitizers, whose tests use the processor far more; more makes the tests that watch
# a download's timing race the machine's load.
run_build() {
  local dir=$1 test_jobs=$2
  shift 2
  enter_test_home "$dir/test-home"
  cmake -G Ninja -S "$root" -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  start_user_program "$dir"
  local before windows
  before=$(home_listing)
  windows=$(user_windows "$dir")
  # ctest starts the longest tests first once it has timed a run; a new build folder gets the
  # times of a past run, so the minute-long video tests don't start last and hold up the end.
  local costs=$dir/Testing/Temporary/CTestCostData.txt
  if [ ! -s "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    cp "$root/testing/test_costs.txt" "$costs"
  fi
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j"$test_jobs" "${ctest_args[@]}" || status=$?
  local left
  left=$(LC_ALL=C comm -13 <(echo "$before") <(home_listing))
  if ! kill -0 "$user_program" 2>/dev/null || [ "$(user_windows "$dir")" != "$windows" ] ||
    ! grep -q '"next_id": 1,' "$XDG_DATA_HOME/zarodownload/downloads.json"; then
    echo "test.sh: a test reached the window program on the home's data folder (it ended, opened a window or" \
      "took a download):" >&2
    cat "$dir/user-program.log" >&2
    status=1
  fi
  stop_user_program
  if [ -n "$left" ]; then
    echo "test.sh: the tests left these in the home ($HOME) or changed them:" >&2
    sed 's/^[0-9a-f]\{64\}  //' <<<"$left" >&2
    status=1
  fi
  return "$status"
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
