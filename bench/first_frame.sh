#!/usr/bin/env bash
# Time from start to the main window's first frame: the real program opens its window on a private
# Xvfb with a fresh data folder (empty list) and with lists of 2,000 and 100,000 downloads (ZD_BENCH_COUNTS,
# goal at 100,000: at most 1.5 s), several times each;
# each start's log line "first frame drawn, N ms after start (M ms of it counted for the API)" is
# read, the program is ended with SIGTERM, and the medians are printed.
#
#   bench/first_frame.sh [starts per case, default 5]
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
  # Every start on one private X server.
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --on-display "${1:-5}"
fi
starts=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A list file of $1 stopped downloads.
write_list() {
  python3 - "$1" "$2" <<'PY'
import json, sys
count, path = int(sys.argv[1]), sys.argv[2]
items = [{"id": i, "url": f"http://127.0.0.1:9/file-{i}.bin", "file_name": f"file-{i}.bin",
          "dest": f"/tmp/file-{i}.bin", "size": 1048576, "downloaded": 524288, "status": "Stopped",
          "category": "General", "description": "", "last_try": None, "error": None, "resumable": None,
          "checksum": None, "added": "Dec 18 13:39:59 2026", "own_limit": None, "video": None,
          "torrent": None, "log": [], "name_from_url": False} for i in range(1, count + 1)]
json.dump({"version": 3, "next_id": count + 1, "items": items, "settings": {"language_asked": True}}, open(path, "w"))
PY
}

# One start under the X server: prints "<ms after start> <ms counted for the API>".
one_start() {
  local data=$1 out=$2
  VORQ_DATA_DIR=$data HOME=$work "$ZD_BENCH_PROGRAMS/zarodownload" >"$out" 2>&1 &
  local pid=$! line=""
  for _ in $(seq 1 600); do
    line=$(grep -m1 "first frame drawn" "$out" || true)
    [ -n "$line" ] && break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  [ -n "$line" ] || { echo "no first frame within 30 s:" >&2; cat "$out" >&2; return 1; }
  sed -E 's/.*first frame drawn, ([0-9]+) ms after start \(([0-9]+) ms.*/\1 \2/' <<<"$line"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

for rows in ${ZD_BENCH_COUNTS:-0 2000 100000}; do
  results=$work/results-$rows
  : >"$results"
  for i in $(seq 1 "$starts"); do
    data=$work/data-$rows-$i
    mkdir -p "$data"
    [ "$rows" -gt 0 ] && write_list "$rows" "$data/downloads.json"
    one_start "$data" "$work/out-$rows-$i" >>"$results"
  done
  printf 'first frame, %5d downloads: %s ms after start (median of %d; %s ms of it the renderer'"'"'s)\n' "$rows" \
    "$(cut -d' ' -f1 "$results" | median)" "$starts" "$(cut -d' ' -f2 "$results" | median)"
done
