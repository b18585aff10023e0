#!/usr/bin/env bash
# Time from start to the main window's first frame: the real program opens its window on a private
# Xvfb with a fresh data folder (empty list) and with lists of 10,000, 100,000 and 300,000 stopped
# downloads (ZD_BENCH_COUNTS), several starts each, in two runs (ZD_BENCH_RUNS) that take turns case
# by case. Each start's log line "first frame drawn, N ms after start (M ms of it counted for the
# API)" is read; then its resident memory, and its share of a core while it sits idle for
# ZD_BENCH_IDLE seconds (default 5) once its start is over (6 s after it began: the run's first
# update check comes at 5 s); then the number of list saves it made meanwhile (none: the list is
# the one the program itself wrote, each list being saved in its own form by one start of the
# program before the measured ones); then one download handed over to the main queue and the
# highest resident memory until its save is written, against the resident memory before it; and
# the program is ended with SIGTERM. The medians of each run are printed, and ours beside the goals
# (at most 1.0 s at 100,000 downloads, and 300,000 at most three times that; the first change's save
# at most 1.2x the settled size).
# bench/list_load_bench.cpp times the list's load alone.
#
#   bench/first_frame.sh [starts per case and run, default 3]
#
# ZD_BENCH_BUILD names another Release build folder (default build-bench: -O2, no debug
# information); ZD_BENCH_PROGRAMS names a folder of built programs to measure instead (no build).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "${1:-}" != "--on-display" ]; then
  if [ -z "${ZD_BENCH_PROGRAMS:-}" ]; then
    build=${ZD_BENCH_BUILD:-$root/build-bench}
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZD_BUILD_TESTS=OFF >&2
    cmake --build "$build" -j4 --target zarodownload zarodownload-app >&2
    export ZD_BENCH_PROGRAMS=$build/programs
  fi
  # Every start on one private X server.
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --on-display "${1:-3}"
fi
starts=$2
runs=${ZD_BENCH_RUNS:-2}
idle=${ZD_BENCH_IDLE:-5}
goal_rows=100000
goal_ms=1000
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# A list file of $1 stopped downloads, half of each one's file fetched.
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

# The list at $1 saved in the program's own form: one start on it, ended once it has written it.
own_form() {
  local data=$work/own-form out=$work/own-form.log
  rm -rf "$data"
  mkdir -p "$data"
  cp "$1" "$data/downloads.json"
  VORQ_UPDATE_FEED=http://127.0.0.1:9/feed.json VORQ_LOG=info,zarodownload::store=debug VORQ_DATA_DIR=$data HOME=$work "$ZD_BENCH_PROGRAMS/zarodownload" >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 1 1200); do
    grep -q "list written" "$out" && break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  pid=""
  cp "$data/downloads.json" "$1"
  rm -rf "$data"
}

# One start under the X server: prints "<ms after start> <ms counted for the API> <MiB resident at
# the first frame> <% of a core while idle> <list saves during the start and the idle time>".
one_start() {
  local data=$1 out=$2 rows=$3 line=""
  local began=$SECONDS
  VORQ_UPDATE_FEED=http://127.0.0.1:9/feed.json VORQ_LOG=info,zarodownload::store=debug VORQ_DATA_DIR=$data HOME=$work "$ZD_BENCH_PROGRAMS/zarodownload" >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 1 1200); do
    line=$(grep -m1 "first frame drawn" "$out" || true)
    [ -n "$line" ] && break
    sleep 0.05
  done
  [ -n "$line" ] || { echo "no first frame within 60 s:" >&2; cat "$out" >&2; return 1; }
  local rss
  rss=$(awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")
  # The start is over once the run's first update check (5 s after it) has begun.
  while [ $((SECONDS - began)) -lt 7 ]; do sleep 0.1; done
  local before after saves
  before=$(ticks "$pid")
  sleep "$idle"
  after=$(ticks "$pid")
  saves=$(grep -c "list written" "$out" || true)
  # The first change after the start and its save: one download added to the main queue (no
  # window opens for it). The peak is read from the kernel's high-water mark, reset just before.
  local settled peak=0
  settled=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  echo 5 >"/proc/$pid/clear_refs"
  VORQ_DATA_DIR=$data HOME=$work "$ZD_BENCH_PROGRAMS/zarodownload" -d "http://127.0.0.1:9/first-change.bin" -a -n \
    >>"$out.hand-off" 2>&1 || true
  for _ in $(seq 1 600); do
    [ "$(grep -c "list written" "$out" || true)" -gt "$saves" ] && break
    sleep 0.05
  done
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  pid=""
  printf '%s %s %s %s %s\n' "$(sed -E 's/.*first frame drawn, ([0-9]+) ms after start \(([0-9]+) ms.*/\1 \2/' <<<"$line")" \
    "$rss" "$(awk -v t=$((after - before)) -v hz="$hz" -v s="$idle" 'BEGIN { printf "%.1f", 100 * t / hz / s }')" "$saves" \
    "$(awk -v p="$peak" -v s="$settled" 'BEGIN { printf "%.2f", p / s }')"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

counts=${ZD_BENCH_COUNTS:-0 10000 100000 300000}
for rows in $counts; do
  list=$work/list-$rows.json
  if [ "$rows" -gt 0 ]; then
    write_list "$rows" "$list"
    own_form "$list"
  fi
  for run in $(seq 1 "$runs"); do
    results=$work/results-$rows-$run
    : >"$results"
    for i in $(seq 1 "$starts"); do
      data=$work/data-$rows-$run-$i
      mkdir -p "$data"
      [ "$rows" -gt 0 ] && cp "$list" "$data/downloads.json"
      one_start "$data" "$work/out-$rows-$run-$i" "$rows" >>"$results"
      rm -rf "$data"
    done
    printf 'run %d, first frame, %6d downloads: %5s ms after start (median of %d; %s ms of it the renderer'"'"'s), %s MiB resident, idle %s %% of a core, %s list saves at start, the first change'"'"'s save peaks at %sx the settled size\n' \
      "$run" "$rows" "$(cut -d' ' -f1 "$results" | median)" "$starts" "$(cut -d' ' -f2 "$results" | median)" \
      "$(cut -d' ' -f3 "$results" | median)" "$(cut -d' ' -f4 "$results" | median)" "$(cut -d' ' -f5 "$results" | median)" \
      "$(cut -d' ' -f6 "$results" | median)"
    [ "$rows" -eq "$goal_rows" ] && cut -d' ' -f1 "$results" | median >>"$work/goal"
    [ "$rows" -eq $((3 * goal_rows)) ] && cut -d' ' -f1 "$results" | median >>"$work/goal-3x"
    [ "$rows" -gt 0 ] && cut -d' ' -f6 "$results" | median >>"$work/save-goal"
  done
done
if [ -s "$work/save-goal" ]; then
  printf 'goal: the first save after the start peaks at most %sx the settled size; ours %s (one figure per run and list): %s\n' 1.2 \
    "$(paste -sd' ' "$work/save-goal")" "$(awk '$1 > 1.2 { over = 1 } END { print over ? "not met" : "met" }' "$work/save-goal")"
fi
if [ -s "$work/goal" ]; then
  ours=$(paste -sd' ' "$work/goal")
  printf 'goal: first frame at %d downloads at most %d ms; ours %s ms (one figure per run): %s\n' "$goal_rows" "$goal_ms" \
    "${ours// / and }" "$(awk -v g="$goal_ms" '$1 > g { over = 1 } END { print over ? "not met" : "met" }' "$work/goal")"
fi
if [ -s "$work/goal" ] && [ -s "$work/goal-3x" ]; then
  # Linear: three times the downloads take at most three times as long, run by run.
  ratios=$(paste -d' ' "$work/goal" "$work/goal-3x" | awk '{ printf("%s%.2f", (NR > 1 ? " and " : ""), $2 / $1) }')
  printf 'goal: first frame at %d downloads at most 3x that at %d; ours %sx (one figure per run): %s\n' \
    $((3 * goal_rows)) "$goal_rows" "$ratios" \
    "$(paste -d' ' "$work/goal" "$work/goal-3x" | awk '$2 > 3 * $1 { over = 1 } END { print over ? "not met" : "met" }')"
fi
