#!/usr/bin/env bash
# Download benchmark on 127.0.0.1 against a real nginx: zarodownload with 8 connections against
# curl's single stream, each run several times in turn. Prints wall time, CPU time (user + system)
# and peak memory of every run, then the medians and the ratios. A second scenario limits nginx to
# 20 MB/s per connection, where 8 connections should come close to 8x one.
#
#   bench/download_bench.sh [size in MiB, default 2048] [runs, default 3]
#
# Needs about twice the file size free in $TMPDIR (the served file and one download at a time).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size_mib=${1:-2048}
runs=${2:-3}

"$root/scripts/setup.sh" >&2
build="$root/build-bench"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >&2
cmake --build "$build" --target zarodownload >&2
program="$build/programs/zarodownload"

work=$(mktemp -d "${TMPDIR:-/tmp}/zd-bench-XXXXXX")
nginx_pid=""
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www" "$work/out" "$work/temp" "$work/data"
export VORQ_DATA_DIR="$work/data"

echo "writing a ${size_mib} MiB file..." >&2
head -c "$((size_mib * 1048576))" /dev/urandom >"$work/www/file.bin"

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

# measure <label> <command...>: appends "label wall cpu peak_kib" to $work/results
measure() {
  local label=$1
  shift
  rm -f "$work/out/"*
  sync
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "$label failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  cmp -s "$work/www/file.bin" "$work/out/file.bin" || { echo "$label: the downloaded file differs" >&2; exit 1; }
  read -r wall user sys peak <"$work/time"
  local cpu
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
  printf "%-10s %-22s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB\n" "$scenario" "$label" "$wall" "$cpu" \
    "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')"
  echo "$scenario $label $wall $cpu $peak" >>"$work/results"
}

ours() { measure "zarodownload -c $1" "$program" --cli get "http://127.0.0.1:$port/file.bin" -o "$work/out" -c "$1"; }
curl_single() { measure "curl" curl -s -o "$work/out/file.bin" "http://127.0.0.1:$port/file.bin"; }

: >"$work/results"
scenario=open
start_nginx ""
for _ in $(seq "$runs"); do
  ours 8
  curl_single
done

scenario=limited
start_nginx "limit_rate 20m;"
for _ in $(seq "$runs"); do
  ours 8
  ours 1
  curl_single
done

python3 - "$work/results" <<'EOF'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
med = {}
for r in rows:
    scenario, label = r[0], " ".join(r[1:-3])
    med.setdefault((scenario, label), []).append(tuple(map(float, r[-3:])))
m = {k: tuple(statistics.median(x[i] for x in v) for i in range(3)) for k, v in med.items()}
print("\nmedians:")
for (s, l), (w, c, p) in m.items():
    print(f"  {s:<8} {l:<22} wall {w:7.2f} s  cpu {c:7.2f} s  peak {p/1024:7.1f} MiB")
o, c = m[("open", "zarodownload -c 8")], m[("open", "curl")]
print(f"\nopen:    wall ours/curl {o[0]/c[0]:.2f}  cpu ours/curl {o[1]/c[1]:.2f}")
l8, l1, lc = m[("limited", "zarodownload -c 8")], m[("limited", "zarodownload -c 1")], m[("limited", "curl")]
print(f"limited: speed-up of 8 connections over 1 {l1[0]/l8[0]:.2f}x  wall ours(8)/curl {l8[0]/lc[0]:.2f}"
      f"  cpu ours(8)/curl {l8[1]/lc[1]:.2f}")
print(f"peak memory of zarodownload: {max(v[2] for k, v in m.items() if k[1].startswith('zarodownload'))/1024:.1f} MiB")
EOF
