#!/usr/bin/env bash
# Download benchmark on 127.0.0.1 against a real nginx: zarodownload against aria2c (8 connections,
# `-x8 -s8 -k1M`) and against curl (small files), each run several times in turn so that both meet
# the same machine. Prints wall time, CPU time (user + system) and peak memory of every run, then the
# medians, the ratios to the rivals beside their goals, and callgrind's instruction counts of one
# 64 MiB download.
#
#   bench/download_bench.sh [runs, default 3]
#
# ZD_BENCH_BUILD names another build folder (Release at -O2, without debug information; built -j4) (default build-bench); ZD_BENCH_PROGRAMS names a
# folder of built programs to measure instead (no build). The small files are fetched the way a
# user types it, `zarodownload-cli get` (the launcher and the program it starts), and by the program
# alone (`zarodownload --cli get`, "front"), and through the launcher with 100,000 downloads in the
# data folder's list ("list").
# Scenarios (ZD_BENCH_SCENARIOS, default all): open (1 GiB and 4 GiB, plus 256 MiB for the memory
# line), limited (512 MiB, nginx limit_rate 20m per connection), small (1 MiB and 10 MB), disk (the
# same two `zarodownload-cli get`s and curl's `-o` into one folder on a disk: $ZD_BENCH_DISK, default
# a folder in this checkout; ext4 rather than a tmpfs, so the finish's waits count; then a few more
# runs of ours under strace print its waits at the finish: the flushes while the data came, the
# file's last flush, the rename and the folder's flush), slow (a loop
# device throttled to 80 MB/s of writes: needs root), callgrind (64 MiB under valgrind).
#
# Served files live in $TMPDIR (default /tmp, read from the page cache); downloads go to a tmpfs
# (/dev/shm), so the disk is not what is measured, except in the slow scenario. Needs about 9 GiB of
# memory and 5 GiB free in $TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-3}
scenarios=${ZD_BENCH_SCENARIOS:-open limited small disk slow callgrind}
want() { [[ " $scenarios " == *" $1 "* ]]; }

"$root/bench/setup.sh" >&2
programs=${ZD_BENCH_PROGRAMS:-}
if [[ -z $programs ]]; then
  build=${ZD_BENCH_BUILD:-$root/build-bench}
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DZD_BUILD_TESTS=OFF >&2
  cmake --build "$build" -j4 --target zarodownload zarodownload-cli >&2
  programs="$build/programs"
fi
program="$programs/zarodownload"
launcher="$programs/zarodownload-cli"

work=$(mktemp -d "${TMPDIR:-/tmp}/zd-bench-XXXXXX")
out_fast=$(mktemp -d /dev/shm/zd-bench-out-XXXXXX)
out_disk=""
nginx_pid=""
slow_loop=""
slow_blkio=/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  if [[ -n $slow_loop ]]; then
    umount "$work/slow" 2>/dev/null || true
    [[ -w $slow_blkio ]] && echo "$(lsblk -no MAJ:MIN "$slow_loop" | tr -d ' ') 0" >"$slow_blkio" 2>/dev/null || true
    losetup -d "$slow_loop" 2>/dev/null || true
  fi
  rm -rf "$work" "$out_fast"
  [[ -n $out_disk ]] && rm -rf "$out_disk"
  true
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/temp" "$work/data"
export VORQ_DATA_DIR="$work/data"

# make_file <name> <bytes>: prefixes of one random file
echo "writing the served files..." >&2
largest=$((512 * 1048576))
want slow && largest=$((1024 * 1048576))
want open && largest=$((4096 * 1048576))
# Each written file is synced at once, so the page cache's write-back of gigabytes of served files
# does not run (and take the disk and the processors) while the downloads are measured.
head -c "$largest" /dev/urandom >"$work/www/big.bin"
sync "$work/www/big.bin"
make_file() { head -c "$2" "$work/www/big.bin" >"$work/www/$1" && sync "$work/www/$1"; }

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_nginx <extra server directives>
start_nginx() {
  [[ -n $nginx_pid ]] && { kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; }
  port=$(free_port)
  cat >"$work/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 1024; }
http {
  default_type application/octet-stream;
  access_log off;
  sendfile on;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi;
  uwsgi_temp_path $work/temp/uwsgi;
  scgi_temp_path $work/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    $1
  }
}
EOF
  /usr/sbin/nginx -p "$work/" -c "$work/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null && return
    sleep 0.05
  done
  echo "nginx did not start" >&2
  cat "$work/error.log" >&2
  exit 1
}

# measure <scenario> <label> <file> <out dir> <command...>: appends "scenario label wall cpu peak_kib"
measure() {
  local scenario=$1 label=$2 file=$3 out=$4
  shift 4
  rm -rf "${out:?}/"*
  # Every run, ours or a rival's, starts with as much memory just written and freed as its download
  # will take. Virtual machines hand freed memory back to their host a few seconds after it is freed,
  # and the next program to touch it pays again (on the machine this was written on, 4 GiB took 2-4 s
  # longer): without this, a run that follows a large freed download gains over one that follows a
  # small one, and the order of the runs decides the ratios.
  head -c "$(stat -L -c %s "$work/www/$file")" /dev/zero >"$out_fast/.prime"
  rm -f "$out_fast/.prime"
  python3 "$root/bench/run_timed.py" "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "$scenario $label failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  cmp -s "$work/www/$file" "$out/$file" || { echo "$scenario $label: the downloaded file differs" >&2; exit 1; }
  rm -rf "${out:?}/"*
  local wall user sys peak
  read -r wall user sys peak <"$work/time"
  printf "%-12s %-9s wall %7.3f s  cpu %7.3f s  peak %7.1f MiB\n" "$scenario" "$label" "$wall" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" >&2
  echo "$scenario $label $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $peak" >>"$work/results"
}

ours() {  # ours <scenario> <file> <out dir> [connections]
  local conns=()
  [[ -n ${4:-} ]] && conns=(-c "$4")
  measure "$1" ours "$2" "$3" "$program" --cli get "http://127.0.0.1:$port/$2" -o "$3" "${conns[@]}"
}
cli_get() {  # cli_get <scenario> <file> <out dir>: as a user types it, through the launcher
  measure "$1" ours "$2" "$3" "$launcher" get "http://127.0.0.1:$port/$2" -o "$3"
}
front_get() {  # front_get <scenario> <file> <out dir>: the program alone, without the launcher
  measure "$1" front "$2" "$3" "$program" --cli get "http://127.0.0.1:$port/$2" -o "$3"
}
aria() {  # aria <scenario> <file> <out dir>
  measure "$1" aria2c "$2" "$3" aria2c -q -x8 -s8 -k1M --allow-overwrite=true --auto-file-renaming=false \
    -d "$3" -o "$2" "http://127.0.0.1:$port/$2"
}
list_get() {  # list_get <scenario> <file> <out dir>: through the launcher, with 100,000 downloads in the list
  VORQ_DATA_DIR="$work/data-100k" measure "$1" list "$2" "$3" "$launcher" get "http://127.0.0.1:$port/$2" -o "$3"
}
curl_one() {  # curl_one <scenario> <file> <out dir>
  measure "$1" curl "$2" "$3" curl -s -o "$3/$2" "http://127.0.0.1:$port/$2"
}
curl_synced() {  # curl_synced <scenario> <file> <out dir>: curl, then its file flushed as ours flushes at the finish
  measure "$1" curl+sync "$2" "$3" sh -c 'curl -s -o "$1" "$2" && sync "$1"' _ "$3/$2" "http://127.0.0.1:$port/$2"
}

: >"$work/results"
: >"$work/counts"
: >"$work/waits"

if want open; then
  make_file 256m.bin $((256 * 1048576))
  make_file 1g.bin $((1024 * 1048576))
  mv "$work/www/big.bin" "$work/www/4g.bin"
  ln -s 4g.bin "$work/www/big.bin"
  start_nginx ""
  for _ in $(seq "$runs"); do
    ours open-256M 256m.bin "$out_fast" 8
    ours open-1G 1g.bin "$out_fast" 8
    aria open-1G 1g.bin "$out_fast"
    ours open-4G 4g.bin "$out_fast" 8
    aria open-4G 4g.bin "$out_fast"
  done
fi

if want limited; then
  make_file 512m.bin $((512 * 1048576))
  start_nginx "limit_rate 20m;"
  for _ in $(seq "$runs"); do
    ours limited-512M 512m.bin "$out_fast" 8
    aria limited-512M 512m.bin "$out_fast"
  done
fi

if want small; then
  make_file 1m.bin 1048576
  make_file 10m.bin 10000000
  # A user's data folder with a long list: before it connects, a get reads the list's saved
  # settings (whether a debrid account may take the address).
  python3 "$root/bench/make_list.py" "$work/data-100k" 100000
  start_nginx ""
  # A few tens of milliseconds each, so many rounds are cheap, and their medians hold still on a
  # busy machine; the two take turns at going first.
  for round in $(seq $((runs * 10 + 1))); do
    if ((round % 2)); then
      cli_get small-1M 1m.bin "$out_fast"
      front_get small-1M 1m.bin "$out_fast"
      list_get small-1M 1m.bin "$out_fast"
      curl_one small-1M 1m.bin "$out_fast"
      cli_get small-10MB 10m.bin "$out_fast"
      front_get small-10MB 10m.bin "$out_fast"
      curl_one small-10MB 10m.bin "$out_fast"
    else
      curl_one small-1M 1m.bin "$out_fast"
      list_get small-1M 1m.bin "$out_fast"
      front_get small-1M 1m.bin "$out_fast"
      cli_get small-1M 1m.bin "$out_fast"
      curl_one small-10MB 10m.bin "$out_fast"
      front_get small-10MB 10m.bin "$out_fast"
      cli_get small-10MB 10m.bin "$out_fast"
    fi
  done
fi

if want disk; then
  out_disk=$(mktemp -d "${ZD_BENCH_DISK:-$root}/zd-bench-disk-XXXXXX")
  disk_type=$(stat -f -c %T "$out_disk")
  echo "disk rows into $out_disk ($disk_type)" >&2
  [[ $disk_type == tmpfs ]] && echo "  $out_disk is a tmpfs: set ZD_BENCH_DISK to a folder on a disk" >&2
  [[ -e $work/www/1m.bin ]] || make_file 1m.bin 1048576
  [[ -e $work/www/10m.bin ]] || make_file 10m.bin 10000000
  start_nginx ""
  # All write the same files into the same folder; what a run leaves to the page cache's
  # write-back is flushed before the next, so no run pays for the one before it. Ours flushes the
  # finished file before it says "saved" (a power cut after that loses nothing); curl does not, so
  # beside it runs curl followed by `sync <file>`: the price of that one flush, with a shell and
  # sync's own start (about a millisecond) on its side.
  for round in $(seq $((runs * 10 + 1))); do
    if ((round % 2)); then
      for size in 1M:1m.bin 10MB:10m.bin; do
        cli_get "disk-${size%%:*}" "${size#*:}" "$out_disk"; sync -f "$out_disk"
        curl_one "disk-${size%%:*}" "${size#*:}" "$out_disk"; sync -f "$out_disk"
        curl_synced "disk-${size%%:*}" "${size#*:}" "$out_disk"; sync -f "$out_disk"
      done
    else
      for size in 1M:1m.bin 10MB:10m.bin; do
        curl_synced "disk-${size%%:*}" "${size#*:}" "$out_disk"; sync -f "$out_disk"
        curl_one "disk-${size%%:*}" "${size#*:}" "$out_disk"; sync -f "$out_disk"
        cli_get "disk-${size%%:*}" "${size#*:}" "$out_disk"; sync -f "$out_disk"
      done
    fi
  done
  # Where ours waits at the finish: a few more runs of each size with the flushes, the rename and
  # the folder's flush timed by strace (only those calls stop the program, so the data's path runs
  # as it does untraced); the finish's figures are the medians.
  if command -v strace >/dev/null; then
    for size in 1M:1m.bin 10MB:10m.bin; do
      for trace in 1 2 3 4 5; do
        rm -rf "${out_disk:?}/"*
        sync -f "$out_disk"
        strace -f -ttt -T -qq --seccomp-bpf -e trace=fdatasync,fsync,renameat2 -o "$work/finish-$trace.trace" \
          "$launcher" get "http://127.0.0.1:$port/${size#*:}" -o "$out_disk" >/dev/null 2>&1 ||
          echo "disk-${size%%:*}: the traced get failed" >&2
      done
      python3 - "disk-${size%%:*}" "$work"/finish-*.trace >>"$work/waits" <<'PY'
import re, statistics, sys
# One line per call: "pid time name(args) = 0 <seconds>", or split in "<unfinished ...>" and
# "<... name resumed>" lines, the second with the call's length.
runs = []
for path in sys.argv[2:]:
    calls, started = [], {}
    for line in open(path):
        m = re.match(r"(\d+)\s+([\d.]+)\s+(?:<\.\.\. )?(\w+)", line)
        if not m:
            continue
        pid, at, name = m.group(1), float(m.group(2)), m.group(3)
        if "<unfinished" in line:
            started[pid] = at
            continue
        took = re.search(r"<([\d.]+)>\s*$", line)
        if took:
            begin = started.pop(pid) if "resumed>" in line else at
            calls.append((begin, name, float(took.group(1))))
    calls.sort()
    fsyncs = [c for c in calls if c[1] == "fsync"]
    renames = [c for c in calls if c[1] == "renameat2"]
    if len(fsyncs) < 2 or not renames:
        continue
    final, folder = fsyncs[0], fsyncs[-1]
    while_written = [c for c in calls if c[1] == "fdatasync"]
    runs.append((len(while_written), sum(c[2] for c in while_written) * 1e3, final[2] * 1e3, renames[0][2] * 1e3,
                 folder[2] * 1e3, (folder[0] + folder[2] - final[0]) * 1e3))
if runs:
    med = [statistics.median(r[i] for r in runs) for i in range(6)]
    print(f"{sys.argv[1]} {med[0]:.0f} flush{'' if med[0] == 1 else 'es'} while the data came ({med[1]:.1f} ms in all), then the file's "
          f"last flush {med[2]:.2f} ms, the rename {med[3]:.2f} ms, the folder's flush {med[4]:.2f} ms: "
          f"the finish {med[5]:.2f} ms ({len(runs)} traced runs, medians)")
PY
      rm -f "$work"/finish-*.trace
    done
  fi
fi

if want slow; then
  # A loop device whose writes the block layer throttles to 80 MB/s (the root group's blkio
  # throttle also holds back the kernel's write-back). Needs root and cgroup v1's blkio.
  if [[ $(id -u) -eq 0 && -w $slow_blkio ]] && truncate -s 6G "$work/slow.img" &&
    slow_loop=$(losetup -f --show "$work/slow.img" 2>/dev/null) && mkfs.ext4 -q -F "$slow_loop" &&
    mkdir -p "$work/slow" && mount "$slow_loop" "$work/slow"; then
    echo "$(lsblk -no MAJ:MIN "$slow_loop" | tr -d ' ') 83886080" >"$slow_blkio"
    mkdir -p "$work/slow/out"
    [[ -e $work/www/1g.bin ]] || make_file 1g.bin $((1024 * 1048576))
    [[ -e $work/www/256m.bin ]] || make_file 256m.bin $((256 * 1048576))
    start_nginx ""
    ours slow-256M 256m.bin "$work/slow/out" 8
    sync -f "$work/slow"
    ours slow-1G 1g.bin "$work/slow/out" 8
    sync -f "$work/slow"
    aria slow-1G 1g.bin "$work/slow/out"
    sync -f "$work/slow"
  else
    echo "slow disk skipped: needs root, a free loop device and cgroup v1 blkio throttling" >&2
  fi
fi

if want callgrind; then
  make_file 64m.bin $((64 * 1048576))
  start_nginx ""
  count() {  # count <label> <command...>: callgrind's instruction total over all threads
    local label=$1
    shift
    rm -rf "${out_fast:?}/"*
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>"$work/stderr" || {
      echo "callgrind $label failed:" >&2
      tail -20 "$work/stderr" >&2
      exit 1
    }
    cmp -s "$work/www/64m.bin" "$out_fast/64m.bin" || { echo "callgrind $label: the file differs" >&2; exit 1; }
    echo "$label $(awk '/^(summary|totals):/ { print $2; exit }' "$work/cg.out")" >>"$work/counts"
  }
  count ours "$program" --cli get "http://127.0.0.1:$port/64m.bin" -o "$out_fast" -c 8
  count aria2c aria2c -q -x8 -s8 -k1M --allow-overwrite=true --auto-file-renaming=false -d "$out_fast" \
    -o 64m.bin "http://127.0.0.1:$port/64m.bin"
fi

python3 - "$work/results" "$work/counts" "$work/waits" <<'EOF'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
counts = dict(l.split() for l in open(sys.argv[2]) if l.strip())
runs = {}
for scenario, label, wall, cpu, peak in rows:
    runs.setdefault((scenario, label), []).append((float(wall), float(cpu), float(peak) / 1024))
med = {k: tuple(statistics.median(r[i] for r in v) for i in range(3)) for k, v in runs.items()}
maxpeak = {k: max(r[2] for r in v) for k, v in runs.items()}

print("\nmedians (wall s, cpu s, peak MiB):")
for (s, l), (w, c, p) in med.items():
    print(f"  {s:<13} {l:<9} wall {w:7.3f}  cpu {c:7.3f}  peak {p:7.1f} (highest {maxpeak[(s, l)]:.1f})")

lines = []
def ratio(name, scenario, rival, index, goal, label="ours"):
    a, b = med.get((scenario, label)), med.get((scenario, rival))
    if not a or not b:
        return
    r = a[index] / b[index] if b[index] > 0 else float("inf")
    unit = (" s", " s", " MiB")[index]
    both = f"{a[index]:.3f}{unit} / {b[index]:.3f}{unit} = {r:.2f}x"
    lines.append((name, both, f"<= {goal:.1f}x" if goal else "", ("ok" if r <= goal else "MISSED") if goal else ""))

ratio("1 GiB wall / aria2c", "open-1G", "aria2c", 0, 0.8)
ratio("1 GiB cpu / aria2c", "open-1G", "aria2c", 1, 0.8)
ratio("4 GiB wall / aria2c", "open-4G", "aria2c", 0, 0.8)
ratio("4 GiB cpu / aria2c", "open-4G", "aria2c", 1, 0.8)
ratio("512 MiB at 20 MB/s per conn, wall / aria2c", "limited-512M", "aria2c", 0, 1.0)
ratio("1 MiB zarodownload-cli get wall / curl", "small-1M", "curl", 0, 1.1)
ratio("10 MB zarodownload-cli get wall / curl", "small-10MB", "curl", 0, 1.1)
ratio("1 MiB get into a folder on a disk, wall / curl", "disk-1M", "curl", 0, 1.1)
ratio("10 MB get into a folder on a disk, wall / curl", "disk-10MB", "curl", 0, 1.1)
ratio("1 MiB on a disk, wall / curl then sync of the file", "disk-1M", "curl+sync", 0, None)
ratio("10 MB on a disk, wall / curl then sync of the file", "disk-10MB", "curl+sync", 0, None)
ratio("1 MiB on a disk, cpu / curl", "disk-1M", "curl", 1, None)
ratio("10 MB on a disk, cpu / curl", "disk-10MB", "curl", 1, None)
ratio("1 MiB cpu / curl", "small-1M", "curl", 1, None)
ratio("10 MB cpu / curl", "small-10MB", "curl", 1, None)
ratio("1 MiB front alone wall / curl", "small-1M", "curl", 0, None, "front")
ratio("10 MB front alone wall / curl", "small-10MB", "curl", 0, None, "front")
ratio("1 MiB get, 100,000 downloads in the list, wall / curl", "small-1M", "curl", 0, None, "list")

peaks = {s: maxpeak[(s, "ours")] for (s, l) in maxpeak if l == "ours"}
def peak_line(name, keys):
    have = [k for k in keys if k in peaks]
    if not have:
        return
    text = "  ".join(f"{k.split('-', 1)[1]} {peaks[k]:.1f}" for k in have)
    top = max(peaks[k] for k in have)
    lines.append((name, text, "< 64 MiB", "ok" if top < 64 else "MISSED"))
    for k in have:
        rival = next((r for (s, r) in maxpeak if s == k and r != "ours"), None)
        if rival:
            lines.append((f"  {rival} {k.split('-', 1)[1]} (highest run)", f"{maxpeak[(k, rival)]:.1f}", "", ""))
peak_line("peak MiB, open (highest run)", ["open-256M", "open-1G", "open-4G"])
peak_line("peak MiB, slow disk (highest run)", ["slow-256M", "slow-1G"])
if ("slow-1G", "aria2c") in maxpeak:
    lines.append(("  aria2c on the slow disk, 1 GiB", f"{maxpeak[('slow-1G', 'aria2c')]:.1f}", "", ""))
if "ours" in counts and "aria2c" in counts:
    o, a = int(counts["ours"]), int(counts["aria2c"])
    lines.append(("callgrind Ir, 64 MiB: ours / aria2c", f"{o:,} / {a:,} = {o / a:.2f}x", "< 1.0x",
                  "ok" if o < a else "MISSED"))

waits = [l.strip() for l in open(sys.argv[3])] if len(sys.argv) > 3 else []
if waits:
    print("\nwaits of ours at the finish on the disk (strace):")
    for line in waits:
        print(f"  {line}")

print("\nratios:")
width = max(len(l[0]) for l in lines) if lines else 0
for name, value, goal, verdict in lines:
    print(f"  {name:<{width}}  {value:<28} {goal:<10} {verdict}")
EOF
