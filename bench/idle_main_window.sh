#!/usr/bin/env bash
# An idle main window's share of a core: the real program with a list of finished downloads (1,000
# and 100,000; ZD_BENCH_COUNTS) on a private Xvfb, left alone for a while after its first frame;
# its processor time over that while (from /proc) and its resident memory beside the windowless
# service's with the same list (goal: at most 2x). Then, with 10,000 downloads, the list scrolled by
# 20 wheel steps a second for 10 s (xdotool) and the window's processor meanwhile (goal: at most
# 50 % of a core on the software renderer). The window should sleep: the App's step every two
# seconds draws nothing unless what the window shows changed.
#
#   bench/idle_main_window.sh [seconds, default 30]
#
# ZD_BENCH_BUILD names another Release build folder (default build-bench); ZD_BENCH_PROGRAMS names a
# folder of built programs to measure instead (no build).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" != "--on-display" ]; then
  if [ -z "${ZD_BENCH_PROGRAMS:-}" ]; then
    build=${ZD_BENCH_BUILD:-$root/build-bench}
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
    cmake --build "$build" --target zarodownload zarodownload-app >&2
    export ZD_BENCH_PROGRAMS=$build/programs
  fi
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --on-display "${1:-30}"
fi
seconds=$2
programs=$ZD_BENCH_PROGRAMS
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# start_window <data folder>: starts the window and waits for its first frame, then for the list's
# first save (a list written by another program is saved again in the window's own form, copied in
# slices a frame at a time) or 60 s, and 5 s more; prints the processor taken from the first frame
# to the end of that save.
start_window() {
  VORQ_UPDATE_FEED=http://127.0.0.1:9/feed.json VORQ_LOG=info,zarodownload::store=debug VORQ_DATA_DIR=$1 HOME=$work "$programs/zarodownload" >"$1/out" 2>&1 &
  pid=$!
  for _ in $(seq 1 1200); do
    grep -q "first frame drawn" "$1/out" && break
    sleep 0.05
  done
  local first began
  first=$(ticks "$pid")
  began=$(date +%s.%N)
  for _ in $(seq 1 1200); do
    grep -q "list written" "$1/out" && break
    sleep 0.05
  done
  start_burst=$(awk -v t=$(($(ticks "$pid") - first)) -v hz="$hz" -v a="$began" -v b="$(date +%s.%N)" \
    'BEGIN { printf "%.1f s of processor over %.1f s", t / hz, b - a }')
  sleep 5
}
stop_window() {
  kill -TERM "$pid"
  wait "$pid" || true
  pid=""
}
# service_rss <data folder>: the windowless service's resident memory with the same list, once ready.
service_rss() {
  python3 - "$programs/zarodownload" "$1/service" "$1/downloads.json" <<'PY'
import json, os, shutil, signal, socket, subprocess, sys, time
program, data, listed = sys.argv[1:4]
os.makedirs(data, exist_ok=True)
shutil.copy(listed, data)
proc = subprocess.Popen([program, "--headless", "--data", data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
began = time.perf_counter()
while time.perf_counter() - began < 300:
    try:
        endpoint = json.load(open(os.path.join(data, "ipc.json")))
        with socket.create_connection(("127.0.0.1", endpoint["port"]), timeout=5) as s:
            s.sendall((json.dumps({"query": "ready", "token": endpoint["token"]}) + "\n").encode())
            if s.makefile().readline().startswith("{"):
                break
    except (OSError, ValueError, KeyError):
        pass
    time.sleep(0.05)
time.sleep(5)
rss = next(int(l.split()[1]) for l in open(f"/proc/{proc.pid}/status") if l.startswith("VmRSS:"))
proc.send_signal(signal.SIGTERM)
proc.wait(120)
print(f"{rss / 1024:.1f}")
PY
}

for count in ${ZD_BENCH_COUNTS:-1000 100000}; do
  data=$work/data-$count
  python3 "$root/bench/make_list.py" "$data" "$count" --window
  start_window "$data"
  before=$(ticks "$pid")
  sleep "$seconds"
  after=$(ticks "$pid")
  window_rss=$(rss_mib "$pid")
  stop_window
  theirs=$(service_rss "$data")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v c="$count" -v w="$window_rss" -v v="$theirs" \
    'BEGIN { printf "idle main window, %d downloads: %.2f%% of a core over %d s (goal: under 1%%); resident %.1f MiB against the service'"'"'s %.1f MiB = %.2fx (goal: at most 2x)\n", c, 100 * t / hz / s, s, w, v, w / v }'
  echo "  from the first frame to the end of the first save of the list: $start_burst"
done

if command -v xdotool >/dev/null; then
  data=$work/data-scroll
  python3 "$root/bench/make_list.py" "$data" 10000 --window
  start_window "$data"
  window=$(xdotool search --sync --pid "$pid" --onlyvisible 2>/dev/null | head -1 || true)
  if [ -n "$window" ]; then
    xdotool mousemove --window "$window" 400 400
    before=$(ticks "$pid")
    began=$(date +%s.%N)
    # 20 steps a second (one xdotool for each direction, so no program start falls between two
    # steps): 5 s down the list and 5 s back up.
    xdotool click --repeat 100 --delay 50 5
    xdotool click --repeat 100 --delay 50 4
    after=$(ticks "$pid")
    ended=$(date +%s.%N)
    awk -v t=$((after - before)) -v hz="$hz" -v a="$began" -v b="$ended" \
      'BEGIN { printf "scrolling 10,000 downloads, 20 wheel steps a second: %.1f%% of a core over %.1f s (goal: at most 50%%)\n", 100 * t / hz / (b - a), b - a }'
  else
    echo "scrolling skipped: the window was not found" >&2
  fi
  stop_window
else
  echo "scrolling skipped: xdotool is missing" >&2
fi
