#!/usr/bin/env bash
# An idle main window's share of a core: the real program with a list of 1,000 finished downloads
# on a private Xvfb, left alone for a while after its first frame; its processor time over that
# while (from /proc) and the frames it drew are printed. The window should sleep: the App's step
# every two seconds draws nothing unless what the window shows changed.
#
#   bench/idle_main_window.sh [seconds, default 30]
#
# ZD_BENCH_BUILD names another Release build folder (default build-bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZD_BENCH_BUILD:-$root/build-bench}
if [ "${1:-}" != "--on-display" ]; then
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
  cmake --build "$build" --target zarodownload zarodownload-app >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --on-display "${1:-30}"
fi
seconds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
python3 - "$work/data/downloads.json" <<'PY'
import json, sys
items = [{"id": i, "url": f"http://127.0.0.1:9/file-{i}.bin", "file_name": f"file-{i}.bin",
          "dest": f"/tmp/file-{i}.bin", "size": 102400, "downloaded": 102400, "status": "Complete",
          "category": "General", "description": "", "last_try": None, "error": None, "resumable": None,
          "checksum": None, "added": "Dec 18 13:39:59 2026", "own_limit": None, "video": None,
          "torrent": None, "log": [], "name_from_url": False} for i in range(1, 1001)]
json.dump({"version": 3, "next_id": 1001, "items": items,
           "settings": {"language_asked": True, "show_start_dialog": False}}, open(sys.argv[1], "w"))
PY
VORQ_DATA_DIR=$work/data HOME=$work "$build/programs/zarodownload" >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -q "first frame drawn" "$work/out" && break
  sleep 0.05
done
# Settle: the first frames, fonts and the first saves.
sleep 5
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
kill -TERM "$pid"
wait "$pid" || true
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle main window, 1,000 downloads: %.2f%% of a core over %d s (goal: under 1%%)\n", 100 * t / hz / s, s }'
