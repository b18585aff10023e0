#!/usr/bin/env bash
# The window's memory after the UI language changes while it runs: the real program on a private
# Xvfb (test driver on, an empty list, English) has its language chosen in the language chooser
# (`zarodownload -show language`, the search box, Return), in alternated rounds of two kinds, each a
# fresh start: English chosen again (one language: the baseline), or Arabic, Japanese, Russian,
# Hindi, Simplified Chinese and English again, one after another. After the last choice the
# resident memory is read once it holds still (as after each choice); the medians of the rounds print beside each other
# with their ratio and the goal (at most 1.3x: the fonts of a language no longer shown are let go).
# The font sets' cache is warmed by a first round of each kind, not counted.
#
#   bench/language_memory.sh [rounds of each kind and run, default 3]
#
# Two runs (ZD_BENCH_RUNS). ZD_BENCH_BUILD names another Release build folder (default
# build-bench); ZD_BENCH_PROGRAMS names a folder of built programs to measure instead (no build).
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
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --on-display "${1:-3}"
fi
exec python3 - "$ZD_BENCH_PROGRAMS/zarodownload" "$2" "${ZD_BENCH_RUNS:-2}" <<'PY'
import json, os, shutil, socket, statistics, subprocess, sys, tempfile, time

program, rounds, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
goal = 1.3
# (code, the English name typed into the chooser's search, the own name its row begins with)
languages = {"en": ("English", "English"), "ar": ("Arabic", "العربية"), "ja": ("Japanese", "日本語"),
             "ru": ("Russian", "Русский"), "hi": ("Hindi", "हिन्दी"), "zh-hans": ("Chinese (Simplified)", "简体中文")}
kinds = {"one language": ["en"], "five and back": ["ar", "ja", "ru", "hi", "zh-hans", "en"]}
work = tempfile.mkdtemp(prefix="zd-language-bench-")
home = os.path.join(work, "home")  # one home for every start: the font sets' cache stays warm
os.makedirs(home)


def env_for(data):
    return dict(os.environ, VORQ_TEST_DRIVER="1", VORQ_DATA_DIR=data, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                VORQ_UPDATE_FEED="http://127.0.0.1:9/feed.json", VORQ_REMOTE="off", LANG="en_US.UTF-8", LC_ALL="")


def until(what, check, wait=60.0):
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline:
        got = check()
        if got:
            return got
        time.sleep(0.1)
    raise SystemExit(f"gave up waiting for {what}")


class Driver:
    def __init__(self, path):
        self.path = path

    def ask(self, request):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(self.path)
            s.sendall((json.dumps(request) + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                piece = s.recv(1 << 16)
                if not piece:
                    break
                answer += piece
        return json.loads(answer)

    def windows(self):
        return self.ask({"op": "windows"}).get("windows", [])

    def nodes(self, window):
        return self.ask({"op": "nodes", "window": window}).get("nodes", [])


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def settled_kib(pid, wait=60.0):
    """The resident size once it moved less than 1 MiB over two seconds."""
    deadline = time.monotonic() + wait
    seen = [resident_kib(pid)]
    while time.monotonic() < deadline:
        time.sleep(0.25)
        seen.append(resident_kib(pid))
        last = seen[-9:]
        if len(last) == 9 and max(last) - min(last) < 1024:
            return last[-1]
    return seen[-1]


def choose(driver, env, code, main, pid):
    english, own = languages[code]
    subprocess.run([program, "-show", "language"], env=env, check=True, capture_output=True, timeout=60)
    chooser = until("the language chooser",
                    lambda: next((w["window"] for w in driver.windows() if w["window"] != main and w["frames"] > 0), None))
    search = until("its search box", lambda: next((n for n in driver.nodes(chooser) if n["role"] == "edit"), None))
    driver.ask({"op": "act", "window": chooser, "id": search["id"], "action": "set value", "value": english})
    until(f"{english} selected", lambda: any(n["role"] == "list option" and n.get("selected") and own in n["name"]
                                             for n in driver.nodes(chooser)))
    driver.ask({"op": "key", "window": chooser, "key": "Return"})
    until("the chooser to close", lambda: all(w["window"] != chooser for w in driver.windows()))
    # The new language's fonts are in once the main window has drawn a few frames more and the
    # memory holds still (a set of thousands of ideographs is built, or read, on another thread).
    frames = lambda: next((w["frames"] for w in driver.windows() if w["window"] == main), 0)
    before = frames()
    until("the main window's frames", lambda: frames() >= before + 3)
    return settled_kib(pid)


def one_round(kind, index):
    data = os.path.join(work, f"data-{index}")
    os.makedirs(data)
    with open(os.path.join(data, "downloads.json"), "w") as f:
        json.dump({"version": 3, "next_id": 1, "items": [],
                   "settings": {"language": "en", "language_asked": True, "show_start_dialog": False,
                                "helpers_asked": True, "extension_never_ask": True}}, f)
    env = env_for(data)
    log = open(os.path.join(data, "program.log"), "w")
    proc = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        driver = Driver(os.path.join(data, "test-driver.sock"))
        until("the driver's socket", lambda: os.path.exists(driver.path))
        main = until("the main window", lambda: next((w["window"] for w in driver.windows() if w["frames"] > 0), None))
        for code in kinds[kind]:
            choose(driver, env, code, main, proc.pid)
        return settled_kib(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(data, ignore_errors=True)


try:
    index = 0
    for kind in kinds:  # the cache's first builds
        one_round(kind, index)
        index += 1
    ratios = []
    for run in range(1, runs + 1):
        got = {kind: [] for kind in kinds}
        for r in range(rounds):
            for kind in kinds:
                got[kind].append(one_round(kind, index))
                index += 1
        one, five = statistics.median(got["one language"]), statistics.median(got["five and back"])
        ratios.append(five / one)
        print(f"run {run}, language memory: one language {one / 1024:.0f} MiB, after ar ja ru hi zh-hans and back to "
              f"English {five / 1024:.0f} MiB (medians of {rounds} alternated rounds), ratio {five / one:.2f}x", flush=True)
    print(f"goal: after five languages and back at most {goal}x one language's memory; ours "
          f"{' and '.join(f'{r:.2f}x' for r in ratios)} (one figure per run): {'met' if max(ratios) <= goal else 'not met'}")
finally:
    shutil.rmtree(work, ignore_errors=True)
PY
