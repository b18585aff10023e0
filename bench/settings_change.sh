#!/usr/bin/env bash
# A settings change beside a long list: the headless service holds 100,000 stopped downloads
# (ZD_BENCH_ROWS) with the automation API on, while automation requests (`zarodownload-cli pause`
# of a download that is not there: answered at once, no change) go out one after another, one each
# 10 ms. In alternated rounds the service is left alone (the baseline) or the API is switched off
# and on again (`zarodownload-cli api`, each a settings change saved with the list). Each round
# takes the longest request latency in it; the medians of the rounds print beside each other with
# their ratio and the goal (the switch's rounds at most 2x the idle ones' longest). The same rounds
# give the list save's peak resident memory against the settled size (goal at most 1.2x).
#
#   bench/settings_change.sh [rounds of each kind, default 5]
#
# ZD_BENCH_BUILD names another Release build folder (default build-bench); ZD_BENCH_PROGRAMS names
# a folder of built programs to measure instead (no build).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-5}
programs=${ZD_BENCH_PROGRAMS:-}
if [[ -z $programs ]]; then
  build=${ZD_BENCH_BUILD:-$root/build-bench}
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DZD_BUILD_TESTS=OFF >&2
  cmake --build "$build" -j4 --target zarodownload zarodownload-app zarodownload-cli >&2
  programs="$build/programs"
fi
exec python3 - "$programs" "$rounds" "${ZD_BENCH_ROWS:-100000}" <<'PY'
import json, os, re, shutil, statistics, subprocess, sys, tempfile, threading, time

programs, rounds, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
service, cli = os.path.join(programs, "zarodownload"), os.path.join(programs, "zarodownload-cli")
work = tempfile.mkdtemp(prefix="zd-settings-bench-")
data, downloads = os.path.join(work, "data"), os.path.join(work, "downloads")
os.makedirs(data)
os.makedirs(downloads)
items = [{"id": i, "url": f"http://127.0.0.1:9/file-{i}.bin", "file_name": f"file-{i}.bin",
          "dest": f"{downloads}/file-{i}.bin", "size": 1048576, "downloaded": 524288, "status": "Stopped",
          "category": "General", "description": "", "added": "Dec 18 13:39:59 2026", "log": []}
         for i in range(1, rows + 1)]
with open(os.path.join(data, "downloads.json"), "w") as f:
    json.dump({"version": 3, "next_id": rows + 1, "items": items,
               "settings": {"language_asked": True, "automation_api": True}}, f)
del items

env = dict(os.environ, VORQ_REMOTE="off", VORQ_LOG="info,zarodownload::store=debug", HOME=work)
log_path = os.path.join(work, "service.log")
proc = subprocess.Popen([service, "--headless", "--data", data, "--downloads", downloads],
                        stdout=open(log_path, "w"), stderr=subprocess.STDOUT, env=env)

def ask(*args):
    began = time.monotonic()
    done = subprocess.run([cli, "--data", data, *args], env=env, capture_output=True, text=True)
    return time.monotonic() - began, done

def status_kib(key):
    with open(f"/proc/{proc.pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0

def writes():
    with open(log_path) as f:
        return f.read().count("list written")

try:
    deadline = time.monotonic() + 120
    # Its answer names the download it did not find (and the program exits 1 for it).
    while '"skipped"' not in ask("pause", "999999999")[1].stdout:
        if time.monotonic() > deadline or proc.poll() is not None:
            sys.exit("the service did not answer within 120 s:\n" + open(log_path).read())
        time.sleep(0.2)
    time.sleep(2)
    round_seconds = 3.0
    idle, switch, peaks, failures = [], [], [], []
    on = True
    for r in range(rounds * 2):
        toggling = r % 2 == 1
        latencies, stop = [], threading.Event()
        def requests():
            while not stop.is_set():
                took, _ = ask("pause", "999999999")
                latencies.append(took)
                time.sleep(0.01)
        settled = status_kib("VmRSS")
        with open(f"/proc/{proc.pid}/clear_refs", "w") as f:
            f.write("5")  # the peak resident size starts again from now
        before = writes()
        sender = threading.Thread(target=requests)
        sender.start()
        if toggling:
            time.sleep(0.3)
            for wanted in ("off", "on"):
                took, done = ask("api", wanted)
                if done.returncode != 0:
                    # The channel gives an answer up after 2 s (a save longer than that).
                    failures.append(f"api {wanted} after {took * 1000:.0f} ms: {(done.stdout + done.stderr).strip()}")
        time.sleep(round_seconds if not toggling else max(0.5, round_seconds - 0.3))
        if toggling:
            while writes() < before + 2:
                time.sleep(0.05)
        stop.set()
        sender.join()
        (switch if toggling else idle).append(max(latencies) * 1000)
        if toggling:
            peaks.append(status_kib("VmHWM") / max(1, settled))
    i, s = statistics.median(idle), statistics.median(switch)
    print(f"settings change at {rows} downloads: longest request {s:.0f} ms while the API is switched, "
          f"{i:.0f} ms idle (medians of {rounds} rounds each): {s / i:.2f}x; goal at most 2x: "
          f"{'met' if s <= 2 * i else 'not met'}")
    for failure in failures:
        print(f"  not answered in time: {failure}")
    p = statistics.median(peaks)
    print(f"list save at {rows} downloads: peak resident {p:.2f}x the settled size (median of {rounds}); "
          f"goal at most 1.2x: {'met' if p <= 1.2 else 'not met'}")
finally:
    proc.terminate()
    proc.wait()
    shutil.rmtree(work, ignore_errors=True)
PY
