#!/usr/bin/env python3
"""service_bench.py <programs folder> [runs]: the headless service at scale, each figure beside its
rival or its baseline from the same run, repeated `runs` times (default 3), medians printed with the
ratios and the goals.

  list     the service with 0, 10,000, 100,000 and 300,000 finished downloads in its list
           (ZD_BENCH_COUNTS): start to ready (the channel gives an automation request its answer,
           not its own "timeout"), resident memory once ready, idle processor, the longest and the
           median logic step (from the service's debug log), stop time (SIGTERM to exit), and one
           `zarodownload-cli status` (the client's processor and peak memory)
  status   the service with 1,000,000 finished downloads (ZD_BENCH_STATUS_COUNTS): start to ready,
           `zarodownload-cli status` (the whole list through the client into a file; its exit
           status and the rows it printed checked) and `zarodownload-cli api on` (answered once the
           list is saved), wall time of each against the goal of 2 s for the status
  idle     the service idle with 1,000 finished downloads: processor per minute (ZD_BENCH_IDLE
           seconds, default 60, scaled to a minute) and the system calls strace counts meanwhile
  adds     1,000 files of 100 KB from a local nginx handed to the running service, each way right
           after a run of `aria2c -i list -j16` (16 at once, as ours): straight on its channel (16
           connections, each carrying request after request), as
           `zarodownload -d <url> -n` programs (16 at a time, the way a browser, a script or a file
           manager does), the same programs through a shell (`xargs -P16`, beside the same xargs
           starting `/bin/true` for each link: the harness alone, and starting ours as
           `zarodownload --version`: its start alone; ours above the harness is split between the
           program's start and the channel with the service, and one request at a time gives the
           channel's round trip beside a hand-off's: the service's work, its journal flush
           included), and through the MCP server all
           at once and one at a time, and on the channel into a list that holds ZD_BENCH_LONG
           finished downloads already (default 100,000; way "channel_long", followed by one request
           at a time into that list: the round trip and a hand-off as in the shell way); wall time to
           the last file, processor of every process of ours (the service, the MCP server, the
           hand-off programs; the channel's client is the bench's own and not counted) and of
           aria2c, peak memory of both (measure.py), how many list saves ran and the shortest time
           between two of them

ZD_BENCH_ROWS picks rows (default "list idle adds"; "status" runs only when named), ZD_BENCH_ADDS the ways links are handed over
(default "channel hand_off shell at_once one_by_one"). ZD_BENCH_LOAD=<n> runs the adds row on a
loaded machine: n processes that spin for the whole row, under ours, the rival and the harness
alike. Lists are written by a generator in the list file's form (store/); downloads go to a tmpfs
(/dev/shm)."""
import datetime
import io
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_list import write_list  # noqa: E402
import measure  # noqa: E402

programs = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
rows = os.environ.get("ZD_BENCH_ROWS", "list idle adds").split()
idle_seconds = float(os.environ.get("ZD_BENCH_IDLE", "60"))
modes = os.environ.get("ZD_BENCH_ADDS", "channel hand_off shell at_once one_by_one").split()
load = int(os.environ.get("ZD_BENCH_LOAD", "0"))
service = os.path.join(programs, "zarodownload")
mcp_server = os.path.join(programs, "zarodownload-mcp")
launcher = os.path.join(programs, "zarodownload-cli")
long_list = int(os.environ.get("ZD_BENCH_LONG", "100000"))
counts = [int(c) for c in os.environ.get("ZD_BENCH_COUNTS", "0 10000 100000 300000").split()]
status_counts = [int(c) for c in os.environ.get("ZD_BENCH_STATUS_COUNTS", "1000000").split()]
tick = os.sysconf("SC_CLK_TCK")
work = tempfile.mkdtemp(prefix="zd-service-bench-")
out_root = tempfile.mkdtemp(prefix="zd-service-out-", dir="/dev/shm")
results = {}  # (row, label) -> [values]


def note(row, label, value):
    results.setdefault((row, label), []).append(value)


def say(text):
    print(text, file=sys.stderr, flush=True)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick


def status_field_mib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def rss_mib(pid):
    return status_field_mib(pid, "VmRSS")


def peak_mib(pid):
    """The peak resident memory of a running process (of its own image, from exec on)."""
    return status_field_mib(pid, "VmHWM")


def ask(data, request, timeout=5.0):
    """One request on the service's channel; the answer line, or None when it is not up yet."""
    try:
        with open(os.path.join(data, "ipc.json")) as f:
            endpoint = json.load(f)
        with socket.create_connection(("127.0.0.1", endpoint["port"]), timeout=timeout) as s:
            s.sendall((json.dumps(dict(request, token=endpoint["token"])) + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
            return answer.decode().strip() or None
    except (OSError, ValueError, KeyError):
        return None


class Service:
    def __init__(self, data, downloads):
        env = dict(os.environ, VORQ_REMOTE="off", VORQ_LOG="info,zarodownload::headless=debug,zarodownload::store=debug")
        self.data = data
        self.started = time.perf_counter()
        self.proc = subprocess.Popen([service, "--headless", "--data", data, "--downloads", downloads],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_ready(self, deadline=120.0):
        while time.perf_counter() - self.started < deadline:
            if self.proc.poll() is not None:
                raise SystemExit("the service ended before it was ready")
            # A query it does not know: answered without changing anything, once the service's
            # logic runs. Until then the channel itself answers "timeout" after 2 s: not ready
            # (nor is any other one-word answer of the channel's own).
            answer = ask(self.data, {"query": "ready"}, timeout=5.0)
            if answer is not None and answer.startswith("{"):
                return time.perf_counter() - self.started
            time.sleep(0.01)
        raise SystemExit("the service was not ready in time")

    def stop(self):
        began = time.perf_counter()
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(120)
        return time.perf_counter() - began

    def log_text(self):
        logs = os.path.join(self.data, "logs")
        text = ""
        for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
            with open(os.path.join(logs, name), errors="replace") as f:
                text += f.read()
        return text


def step_figures(log):
    """The service's own count of logic steps at its stop: (median ms, longest ms)."""
    for line in reversed(log.splitlines()):
        found = re.search(r"logic steps: \d+, median ([0-9.]+) ms, longest ([0-9.]+) ms", line)
        if found:
            return float(found.group(1)), float(found.group(2))
    return float("nan"), float("nan")


def saves_in(log):
    return sum(1 for line in log.splitlines() if "list written" in line)


def shortest_save_gap(log):
    """The shortest time in seconds between the starts of two saves of the list while the service
    ran (the saver thread's; the save at the stop is left out), or None with fewer than two. A
    line is logged once its write ended: the start is that time less the write's own."""
    times = []
    for line in log.splitlines():
        found = re.match(r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+) .*\[list saver\].*list written: \d+ bytes in ([0-9.]+) ms",
                         line)
        if found:
            ended = datetime.datetime.strptime(found.group(1), "%Y-%m-%d %H:%M:%S.%f")
            times.append(ended - datetime.timedelta(milliseconds=float(found.group(2))))
    gaps = [(b - a).total_seconds() for a, b in zip(times, times[1:])]
    return min(gaps) if gaps else None


def list_row():
    for count in counts:
        data = os.path.join(work, f"list-{count}")
        shutil.rmtree(data, ignore_errors=True)
        write_list(data, count)
        svc = Service(data, out_root)
        ready = svc.wait_ready()
        # Settle: the first steps after the start, then one idle second.
        time.sleep(1.0)
        rss = rss_mib(svc.proc.pid)
        before = cpu_seconds(svc.proc.pid)
        time.sleep(5.0)
        idle = (cpu_seconds(svc.proc.pid) - before) * 12
        # One `zarodownload-cli status`: the whole list through the client, its own processor and peak.
        with open(os.devnull, "w") as sink:
            status = measure.run([launcher, "status"], env=dict(os.environ, VORQ_DATA_DIR=data), stdout=sink)
        if status.status != 0:
            raise SystemExit(f"zarodownload-cli status failed at {count}: status {status.status}")
        # One change, so that one save of the whole list runs while the steps are timed.
        listed = os.path.join(data, "downloads.json")
        before_save = os.stat(listed).st_mtime_ns
        ask(data, {"api": True})
        waited = time.perf_counter()
        while os.stat(listed).st_mtime_ns == before_save and time.perf_counter() - waited < 60:
            time.sleep(0.05)
        stop = svc.stop()
        log = svc.log_text()
        median, longest = step_figures(log)
        written = [float(m) for m in re.findall(r"list written: \d+ bytes in ([0-9.]+) ms", log)]
        save_ms = written[0] if written else float("nan")
        say(f"list {count:>6}: ready {ready:6.2f} s  rss {rss:7.1f} MiB  idle {idle:5.2f} s/min  "
            f"step median {median:.3f} ms longest {longest:.2f} ms  save written in {save_ms:.0f} ms  stop {stop:5.2f} s  "
            f"status: {status.wall:.2f} s, client cpu {status.cpu:.2f} s, client peak {status.peak_kib / 1024:.1f} MiB")
        for label, value in (("ready", ready), ("rss", rss), ("idle", idle), ("step", median),
                             ("step_max", longest), ("save_ms", save_ms), ("stop", stop),
                             ("status_wall", status.wall), ("status_cpu", status.cpu),
                             ("status_peak", status.peak_kib / 1024)):
            note(f"list-{count}", label, value)


def status_row():
    for count in status_counts:
        data = os.path.join(work, f"status-{count}")
        shutil.rmtree(data, ignore_errors=True)
        write_list(data, count)
        svc = Service(data, out_root)
        ready = svc.wait_ready(deadline=600.0)
        time.sleep(1.0)
        env = dict(os.environ, VORQ_DATA_DIR=data)
        printed = os.path.join(out_root, "status.json")
        with open(printed, "w") as sink:
            status = measure.run([launcher, "status"], env=env, stdout=sink)
        with open(printed, "rb") as f:
            listed = f.read().count(b'{"id":')
        os.remove(printed)
        with open(os.devnull, "w") as sink:
            api = measure.run([launcher, "api", "on"], env=env, stdout=sink)
        svc.stop()
        say(f"status {count:>7}: ready {ready:6.2f} s  status {status.wall:5.2f} s (exit {status.status}, "
            f"{listed} rows, client cpu {status.cpu:.2f} s, peak {status.peak_kib / 1024:.1f} MiB)  "
            f"api on {api.wall:5.2f} s (exit {api.status})")
        note(f"status-{count}", "status_wall", status.wall if status.status == 0 and listed == count else float("inf"))
        note(f"status-{count}", "api_wall", api.wall if api.status == 0 else float("inf"))


def idle_row():
    data = os.path.join(work, "idle")
    shutil.rmtree(data, ignore_errors=True)
    write_list(data, 1000)
    svc = Service(data, out_root)
    svc.wait_ready()
    time.sleep(2.0)
    before = cpu_seconds(svc.proc.pid)
    summary = os.path.join(work, "strace.txt")
    tracer = None
    if shutil.which("strace"):
        threads = ",".join(os.listdir(f"/proc/{svc.proc.pid}/task"))
        tracer = subprocess.Popen(["strace", "-c", "-f", "-o", summary, "-p", threads],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(idle_seconds)
    used = (cpu_seconds(svc.proc.pid) - before) * 60 / idle_seconds
    calls = 0
    if tracer:
        tracer.send_signal(signal.SIGINT)
        tracer.wait(30)
        with open(summary) as f:
            for line in f:
                if line.strip().startswith("100.00"):
                    calls = int(line.split()[3])
    svc.stop()
    per_minute = calls * 60 / idle_seconds
    say(f"idle 1000: {used:.3f} s of processor per minute ({used / 60 * 100:.3f}% of a core), "
        f"{per_minute:.0f} system calls per minute")
    note("idle", "cpu_per_min", used)
    note("idle", "syscalls_per_min", per_minute)


def start_nginx(root):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    os.makedirs(os.path.join(work, "temp"), exist_ok=True)
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process off; worker_processes 1; pid {work}/nginx.pid;
error_log {work}/error.log warn; events {{ worker_connections 1024; }}
http {{ default_type application/octet-stream; access_log off; sendfile on;
  client_body_temp_path {work}/temp/body; proxy_temp_path {work}/temp/proxy; fastcgi_temp_path {work}/temp/fastcgi;
  uwsgi_temp_path {work}/temp/uwsgi; scgi_temp_path {work}/temp/scgi;
  server {{ listen 127.0.0.1:{port}; root {root}; }} }}
""")
    proc = subprocess.Popen(["/usr/sbin/nginx", "-p", work + "/", "-c", conf])
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return proc, port
        except OSError:
            time.sleep(0.02)
    raise SystemExit("nginx did not start")


def all_there(folder, names, size):
    for name in names:
        try:
            if os.stat(os.path.join(folder, name)).st_size != size:
                return False
        except OSError:
            return False
    return True


class Mcp:
    def __init__(self, data):
        self.proc = subprocess.Popen([mcp_server, "--data", data], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.lines = []
        self.cv = threading.Condition()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.send({"jsonrpc": "2.0", "id": 0, "method": "initialize",
                   "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                              "clientInfo": {"name": "bench", "version": "1"}}})
        self.wait_answers(1)
        self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def read(self):
        # Through a buffer: the pipe is unbuffered (so that each call is sent at once), and lines
        # read straight from it come a byte per system call, which took this reader longer than
        # the MCP server took to answer a thousand calls.
        for line in io.BufferedReader(self.proc.stdout, 65536):
            with self.cv:
                self.lines.append(json.loads(line))
                self.cv.notify_all()

    def send(self, message):
        self.proc.stdin.write((json.dumps(message) + "\n").encode())

    def add(self, call_id, url):
        self.send({"jsonrpc": "2.0", "id": call_id, "method": "tools/call",
                   "params": {"name": "add_download", "arguments": {"url": url}}})

    def wait_answers(self, count, deadline=300.0):
        end = time.perf_counter() + deadline
        with self.cv:
            while len(self.lines) < count and time.perf_counter() < end:
                self.cv.wait(end - time.perf_counter())
            return list(self.lines)



def hand_over_on_channel(data, urls, connections=16):
    """Each link as one plain hand-off on the service's channel, `connections` at a time, each
    connection kept for request after request ("keep": true, the way a client that sends many
    does); the answers that are not "ok"."""
    with open(os.path.join(data, "ipc.json")) as f:
        endpoint = json.load(f)
    lines = iter([(json.dumps({"token": endpoint["token"], "keep": True, "url": url, "silent": True}) + "\n").encode()
                  for url in urls])
    lock = threading.Lock()
    failures = []

    def hand_over():
        s = None
        reader = None
        while True:
            with lock:
                line = next(lines, None)
            if line is None:
                break
            answer = b""
            for attempt in range(2):
                reused = s is not None
                try:
                    if s is None:
                        s = socket.create_connection(("127.0.0.1", endpoint["port"]), timeout=30)
                        reader = s.makefile("rb")
                    s.sendall(line)
                    answer = reader.readline()
                    ended = not answer
                except OSError as e:
                    answer, ended = str(e).encode(), True
                if not ended:
                    break
                # Closed by the service before it read the request (idle, or a service that keeps
                # no connections): sent again on a new one.
                if s is not None:
                    s.close()
                s = None
                if not reused:
                    break
            if answer.strip() != b"ok":
                with lock:
                    failures.append(answer.decode(errors="replace").strip() or "(no answer)")
        if s is not None:
            s.close()

    threads = [threading.Thread(target=hand_over) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failures


def hand_over_by_program(data, urls, connections=16, sample_every=50, program=None):
    """Each link as `zarodownload -d <url> -n`, `connections` programs at a time, the way a
    browser, a script or a file manager hands links over: (processor seconds of every hand-off,
    peak MiB of the sampled ones, failures). Every `sample_every`-th runs under GNU time for its
    peak (measure.py): its processor figure is left out of the per-hand-off ones (none with 0).
    With `program` (a function of the link giving the command line) that command instead, for
    the same spawner's baselines."""
    env = dict(os.environ, VORQ_DATA_DIR=data)
    jobs = iter(enumerate(urls))
    lock = threading.Lock()
    cpus, peaks, failures = [], [], []

    def hand_over():
        while True:
            with lock:
                job = next(jobs, None)
            if job is None:
                return
            index, url = job
            args = program(url) if program else [service, "-d", url, "-n"]
            with open(os.devnull, "w") as sink:
                if sample_every and index % sample_every == 0:
                    measured = measure.run(args, env=env, stdout=sink, stderr=sink)
                    with lock:
                        peaks.append(measured.peak_kib / 1024)
                    code = measured.status
                else:
                    pid = os.posix_spawn(args[0], args, env, file_actions=[(os.POSIX_SPAWN_DUP2, sink.fileno(), 1),
                                                                          (os.POSIX_SPAWN_DUP2, sink.fileno(), 2)])
                    _, status, usage = os.wait4(pid, 0)
                    code = os.waitstatus_to_exitcode(status)
                    with lock:
                        cpus.append(usage.ru_utime + usage.ru_stime)
            if code != 0:
                with lock:
                    failures.append(f"{url}: exit status {code}")

    threads = [threading.Thread(target=hand_over) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return cpus, peaks, failures


def program_harness_wall(data, urls, program):
    """hand_over_by_program's spawner starting `program(url)` for each link, none sampled: its wall."""
    began = time.perf_counter()
    _, _, failures = hand_over_by_program(data, urls, sample_every=0, program=program)
    if failures:
        raise SystemExit(f"the spawner's baseline failed: {failures[0]}")
    return time.perf_counter() - began


def xargs_command(listing, line):
    """`xargs -P16` giving each line of `listing` to `sh -c <line>` as "$1": the way a script hands
    many links over."""
    return ["xargs", "-P16", "-n1", "-a", listing, "sh", "-c", line, "_"]


def hand_over_by_shell(data, urls):
    """Each link as `zarodownload -d <url> -n` through `xargs -P16` and a shell: (wall to the
    last answer, failures)."""
    listing = os.path.join(work, "shell-list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(urls) + "\n")
    env = dict(os.environ, VORQ_DATA_DIR=data)
    began = time.perf_counter()
    ours = subprocess.run(xargs_command(listing, f"'{service}' -d \"$1\" -n"), env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    wall = time.perf_counter() - began
    failures = [] if ours.returncode == 0 else [f"xargs: exit status {ours.returncode}: {ours.stderr[-160:]!r}"]
    return wall, failures


def harness_wall(urls, program="/bin/true -d \"$1\" -n"):
    """The same xargs and shell starting /bin/true for each link: what a hand-off through a shell
    costs before any of ours runs. With `program`, that command line instead (the start of ours
    alone: `zarodownload --version`, its exec and its static start, no channel)."""
    listing = os.path.join(work, "shell-list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(urls) + "\n")
    began = time.perf_counter()
    subprocess.run(xargs_command(listing, program), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return time.perf_counter() - began


def one_request_ms(data, line):
    """One request on a new connection to the service's channel, as the hand-off program sends it
    (connect, the line, the answer line, close): milliseconds to the answer, or None on failure."""
    with open(os.path.join(data, "ipc.json")) as f:
        endpoint = json.load(f)
    began = time.perf_counter()
    try:
        with socket.create_connection(("127.0.0.1", endpoint["port"]), timeout=10) as s:
            s.sendall((json.dumps(dict(line, token=endpoint["token"])) + "\n").encode())
            answer = s.makefile("rb").readline()
    except OSError:
        return None
    return (time.perf_counter() - began) * 1000 if answer.strip() else None


def channel_split(data, port, samples=60):
    """The channel's part of a hand-off, one request at a time, alternated: (round trip ms, hand-off
    ms), medians. The round trip is a query the service answers in its next step without changing
    anything (the connection, the listener's checks, a logic step, the answer); the hand-off is a
    link as the program hands it over, answered once its journal line is flushed (links that
    nginx answers 404, so their downloads end at once and none of the measured files is touched).
    The hand-off less the round trip is the service's own work for it."""
    trips, hand_offs = [], []
    for i in range(samples):
        trip = one_request_ms(data, {"query": "ready"})
        hand_off = one_request_ms(data, {"url": f"http://127.0.0.1:{port}/probe-{i}.bin", "silent": True})
        if trip is not None:
            trips.append(trip)
        if hand_off is not None:
            hand_offs.append(hand_off)
    return (statistics.median(trips) if trips else float("nan"),
            statistics.median(hand_offs) if hand_offs else float("nan"))


def start_load(count):
    """`count` processes that spin until stopped: a machine as busy as a shared one."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def run_aria2c(urls, names, size):
    """aria2c -i list -j16 (16 at once, as ours): Measured."""
    out = os.path.join(out_root, "aria")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    listing = os.path.join(work, "aria-list.txt")
    with open(listing, "w") as f:
        f.write("\n".join(urls) + "\n")
    measured = measure.run(["aria2c", "-q", "-i", listing, "-j", "16", "-d", out, "--allow-overwrite=true",
                            "--auto-file-renaming=false"])
    if measured.status != 0 or not all_there(out, names, size):
        raise SystemExit("aria2c: files missing")
    shutil.rmtree(out, ignore_errors=True)
    return measured


def split_above_harness(mode, baseline, answered, harness, started, count, service_cpu):
    """Says and notes ours above the baseline (`harness`: the same spawner starting /bin/true) per
    hand-off, split between the program's start (`started`: ours as `--version`) and the channel
    with the service, and the service's processor per hand-off."""
    above = (answered - harness) / count * 1000
    start_ms = (started - harness) / count * 1000
    say(f"adds {mode}: answered in {answered:.3f} s; the {baseline} alone (/bin/true) {harness:.3f} s, "
        f"ours started alone (--version) {started:.3f} s: ours {above:.2f} ms a hand-off above the "
        f"{baseline}, of it the program's start {start_ms:.2f} ms, the channel and the service "
        f"{above - start_ms:.2f} ms (wall shares, 16 at once); the service's processor "
        f"{service_cpu / count * 1000:.2f} ms a hand-off (its downloads included)")
    note("adds", f"{mode}_harness_wall", harness)
    note("adds", f"{mode}_started_wall", started)
    note("adds", f"{mode}_answered_wall", answered)
    note("adds", f"{mode}_above_harness_ms", above)
    note("adds", f"{mode}_start_ms", start_ms)
    note("adds", f"{mode}_channel_service_ms", above - start_ms)
    note("adds", f"{mode}_service_cpu_ms", service_cpu / count * 1000)


def adds_row():
    count = int(os.environ.get("ZD_BENCH_FILES", "1000"))
    www = os.path.join(work, "www")
    os.makedirs(www, exist_ok=True)
    names = [f"s{i}.bin" for i in range(count)]
    body = os.urandom(100_000)
    for name in names:
        with open(os.path.join(www, name), "wb") as f:
            f.write(body)
    nginx, port = start_nginx(www)
    urls = [f"http://127.0.0.1:{port}/{name}" for name in names]
    spinners = start_load(load)
    if load:
        say(f"adds: {load} spinning processes run meanwhile")
    try:
        for run in range(runs):
            for mode in modes:
                # The rival right before each way of ours, so that both meet the machine as it is.
                aria = run_aria2c(urls, names, len(body))
                note("adds", f"{mode}_aria2c_wall", aria.wall)
                note("adds", f"{mode}_aria2c_cpu", aria.cpu)
                note("adds", f"{mode}_aria2c_peak", aria.peak_kib / 1024)

                data = os.path.join(work, f"adds-{mode}")
                shutil.rmtree(data, ignore_errors=True)
                write_list(data, long_list if mode == "channel_long" else 0)
                out = os.path.join(out_root, mode)
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                svc = Service(data, out)
                svc.wait_ready()
                mcp = Mcp(data) if mode in ("at_once", "one_by_one") else None
                time.sleep(1.5)  # the list saved once the start is over
                saves_before = saves_in(svc.log_text())
                service_before = cpu_seconds(svc.proc.pid)
                mcp_before = cpu_seconds(mcp.proc.pid) if mcp else 0.0
                began = time.perf_counter()
                answers = []
                channel_failures = []
                hand_off_cpus, hand_off_peaks = [], []
                if mode in ("channel", "channel_long"):
                    channel_failures = hand_over_on_channel(data, urls)
                elif mode == "hand_off":
                    hand_off_cpus, hand_off_peaks, channel_failures = hand_over_by_program(data, urls)
                    answered = time.perf_counter() - began
                elif mode == "shell":
                    answered, channel_failures = hand_over_by_shell(data, urls)
                elif mode == "at_once":
                    for i, url in enumerate(urls):
                        mcp.add(i + 1, url)
                    answers = mcp.wait_answers(count + 1)
                    answered = time.perf_counter() - began
                else:
                    for i, url in enumerate(urls):
                        mcp.add(i + 1, url)
                        answers = mcp.wait_answers(i + 2)
                # Refused hand-offs may never arrive: the wait ends when 10 s pass without a new file.
                arrived, last_change = 0, time.perf_counter()
                while not all_there(out, names, len(body)):
                    now_there = len(os.listdir(out))
                    if now_there != arrived:
                        arrived, last_change = now_there, time.perf_counter()
                    elif time.perf_counter() - last_change > 10:
                        break
                    time.sleep(0.005)
                missing = sum(1 for name in names if not os.path.exists(os.path.join(out, name)))
                wall = time.perf_counter() - began - (10 if missing else 0)
                elapsed_saves_window = time.perf_counter() - began
                service_cpu = cpu_seconds(svc.proc.pid) - service_before
                service_peak = peak_mib(svc.proc.pid)
                mcp_cpu = cpu_seconds(mcp.proc.pid) - mcp_before if mcp else 0.0
                mcp_peak = peak_mib(mcp.proc.pid) if mcp else 0.0
                # Every process of ours that took part; the sampled hand-offs' processor (under GNU
                # time) is counted at the median of the others.
                sampled = len(hand_off_peaks) * (statistics.median(hand_off_cpus) if hand_off_cpus else 0.0)
                hand_off_total = sum(hand_off_cpus) + sampled
                cpu = service_cpu + mcp_cpu + hand_off_total
                if mode in ("channel", "channel_long", "hand_off"):
                    failures = [text[:160] for text in channel_failures]
                else:
                    failures = [json.dumps(a.get("error") or a["result"].get("content"))[:160] for a in answers[1:]
                                if a.get("error") or a.get("result", {}).get("isError")]
                refused = len(failures)
                if failures:
                    say(f"adds {mode}: {refused} refused, the first: {failures[0]}")
                if mode in ("shell", "channel_long"):
                    trip_ms, hand_off_ms = channel_split(data, port)
                if mcp:
                    mcp.proc.stdin.close()
                    mcp.proc.wait(30)
                svc.stop()
                log = svc.log_text()
                saves = saves_in(log) - saves_before
                gap = shortest_save_gap(log)
                peak = service_peak + mcp_peak
                say(f"adds {mode}: ours wall {wall:.3f} s  cpu {cpu:.3f} s (service {service_cpu:.2f}, MCP {mcp_cpu:.2f}, "
                    f"hand-offs {hand_off_total:.2f})  peak {peak:.1f} MiB  |  aria2c wall {aria.wall:.3f} s  "
                    f"cpu {aria.cpu:.3f} s  peak {aria.peak_kib / 1024:.1f} MiB  |  ratios wall {wall / aria.wall:.2f}x  "
                    f"cpu {cpu / aria.cpu:.2f}x  peak {peak / (aria.peak_kib / 1024):.2f}x")
                if hand_off_cpus:
                    say(f"adds {mode}: per hand-off cpu median {statistics.median(hand_off_cpus) * 1000:.2f} ms, "
                        f"highest {max(hand_off_cpus) * 1000:.2f} ms; peak of {len(hand_off_peaks)} sampled: median "
                        f"{statistics.median(hand_off_peaks):.1f} MiB, highest {max(hand_off_peaks):.1f} MiB")
                    note("adds", f"{mode}_each_cpu_ms", statistics.median(hand_off_cpus) * 1000)
                    note("adds", f"{mode}_each_peak", max(hand_off_peaks))
                say(f"adds {mode}: refused {refused}  missing {missing}  "
                    f"list saves {saves} in {elapsed_saves_window:.1f} s (with the one at the stop), "
                    f"shortest gap between saves {'-' if gap is None else f'{gap:.2f} s'}")
                if gap is not None:
                    note("adds", f"{mode}_save_gap", gap)
                if mode == "at_once":
                    say(f"adds at_once: every call answered in {answered:.3f} s")
                    note("adds", "at_once_answered_wall", answered)
                if mode == "hand_off":
                    # The same spawner starting /bin/true, and ours as `zarodownload --version`
                    # (its start alone), right after ours: the same machine, the same load.
                    harness = program_harness_wall(data, urls, lambda url: ["/bin/true", "-d", url, "-n"])
                    started = program_harness_wall(data, urls, lambda url: [service, "--version"])
                    split_above_harness("hand_off", "spawner", answered, harness, started, count, service_cpu)
                if mode == "channel_long":
                    # A step of the service walks what it must of the long list for each lone request.
                    say(f"adds channel_long: one at a time into the long list: the channel's round trip "
                        f"{trip_ms:.2f} ms, a hand-off {hand_off_ms:.2f} ms")
                    note("adds", "channel_long_trip_ms", trip_ms)
                    note("adds", "channel_long_hand_off_ms", hand_off_ms)
                if mode == "shell":
                    # The harness alone and the start of ours alone, right after ours: the same
                    # machine, the same load.
                    harness = harness_wall(urls)
                    started = harness_wall(urls, f"'{service}' --version")
                    split_above_harness("shell", "harness", answered, harness, started, count, service_cpu)
                    say(f"adds shell: one at a time: the channel's round trip {trip_ms:.2f} ms, a hand-off "
                        f"{hand_off_ms:.2f} ms (the service's work, its journal flush included, "
                        f"{hand_off_ms - trip_ms:.2f} ms)")
                    note("adds", "shell_trip_ms", trip_ms)
                    note("adds", "shell_hand_off_ms", hand_off_ms)
                note("adds", f"{mode}_wall", wall)
                note("adds", f"{mode}_cpu", cpu)
                note("adds", f"{mode}_peak", peak)
                note("adds", f"{mode}_refused", refused)
                note("adds", f"{mode}_missing", missing)
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()
        nginx.terminate()
        nginx.wait()


def report():
    med = {k: statistics.median(v) for k, v in results.items()}
    files = int(os.environ.get("ZD_BENCH_FILES", "1000"))
    print("\nmedians:")
    for (row, label), value in sorted(med.items()):
        print(f"  {row:<12} {label:<22} {value:10.3f}   (runs: {', '.join(f'{x:.3f}' for x in results[(row, label)])})")
    lines = []

    def check(name, value, goal, unit="x"):
        if value is None:
            return
        lines.append((name, f"{value:.2f}{unit}", f"<= {goal}{unit}", "ok" if value <= goal else "MISSED"))

    def ratio(a, b):
        return med[a] / med[b] if a in med and b in med and med[b] > 0 else None

    if ("list-10000", "ready") in med:
        check("start to ready at 10,000", med[("list-10000", "ready")], 1.0, " s")
        check("resident at 10,000 vs empty", ratio(("list-10000", "rss"), ("list-0", "rss")), 2.0)
        check("logic step at 10,000 (median)", med[("list-10000", "step")], 1.0, " ms")
        check("logic step at 10,000 (longest: the save)", med[("list-10000", "step_max")], 1.0, " ms")
    for count in counts:
        row = f"list-{count}"
        if (row, "ready") not in med or count < 100_000:
            continue
        lines.append((f"start to ready at {count:,}", f"{med[(row, 'ready')]:.2f} s", "(no goal)", ""))
        lines.append((f"resident at {count:,} vs empty", f"{ratio((row, 'rss'), ('list-0', 'rss')):.2f}x",
                      f"({med[(row, 'rss')]:.0f} MiB)", ""))
        lines.append((f"logic step at {count:,} (median, longest)",
                      f"{med[(row, 'step')]:.2f} ms", f"({med[(row, 'step_max')]:.0f} ms)", ""))
        lines.append((f"stop at {count:,}", f"{med[(row, 'stop')]:.2f} s", "(no goal)", ""))
    for count in counts:
        row = f"list-{count}"
        if (row, "status_peak") not in med:
            continue
        if count == 100_000:
            check("zarodownload-cli status at 100,000: client peak", med[(row, "status_peak")], 32, " MiB")
        else:
            lines.append((f"zarodownload-cli status at {count:,}: client peak", f"{med[(row, 'status_peak')]:.1f} MiB",
                          f"(cpu {med[(row, 'status_cpu')]:.2f} s)", ""))
    for count in status_counts:
        row = f"status-{count}"
        if (row, "status_wall") in med:
            check(f"zarodownload-cli status at {count:,} (inf: failed)", med[(row, "status_wall")], 2, " s")
            lines.append((f"zarodownload-cli api on at {count:,}", f"{med[(row, 'api_wall')]:.2f} s", "(answered)", ""))
    if ("idle", "cpu_per_min") in med:
        check("idle, 1,000 finished (share of a core)", med[("idle", "cpu_per_min")] / 60 * 100, 0.5, "%")
        lines.append(("idle, 1,000 finished: system calls per minute", f"{med[('idle', 'syscalls_per_min')]:.0f}",
                      "(strace -c)", ""))
    goals = {  # wall, processor, memory against aria2c
        "channel": (0.8, 1.0, 1.2),
        "hand_off": (2.0, None, None),
        "shell": (2.0, None, None),
        "at_once": (0.8, 1.2, None),
        "one_by_one": (None, None, None),
    }
    for mode in modes:
        if ("adds", f"{mode}_wall") not in med:
            continue
        wall_goal, cpu_goal, peak_goal = goals.get(mode, (None, None, None))
        for key, goal in (("wall", wall_goal), ("cpu", cpu_goal), ("peak", peak_goal)):
            value = ratio(("adds", f"{mode}_{key}"), ("adds", f"{mode}_aria2c_{key}"))
            name = f"1,000 x 100 KB {mode} {key} vs aria2c"
            if mode == "channel_long":
                name = f"1,000 x 100 KB channel into a list of {long_list:,} {key} vs aria2c"
            figures = f"({med[('adds', f'{mode}_{key}')]:.2f} / {med[('adds', f'{mode}_aria2c_{key}')]:.2f})"
            if goal is None:
                lines.append((name, f"{value:.2f}x", figures, ""))
            else:
                lines.append((name, f"{value:.2f}x", f"<= {goal}x {figures}", "ok" if value <= goal else "MISSED"))
        if mode in ("shell", "hand_off") and ("adds", f"{mode}_harness_wall") in med:
            baseline = "harness" if mode == "shell" else "spawner"
            rival = med[("adds", f"{mode}_aria2c_wall")]
            harness = med[("adds", f"{mode}_harness_wall")]
            started = med[("adds", f"{mode}_started_wall")]
            lines.append((f"{mode}: the {baseline} alone (/bin/true) vs aria2c", f"{harness / rival:.2f}x",
                          f"({harness:.2f} s)", ""))
            lines.append((f"{mode}: ours started alone (--version) vs aria2c", f"{started / rival:.2f}x",
                          f"({started:.2f} s)", ""))
            lines.append((f"{mode}: ours above the {baseline}, per hand-off",
                          f"{med[('adds', f'{mode}_above_harness_ms')]:.2f} ms",
                          f"(answered in {med[('adds', f'{mode}_answered_wall')]:.2f} s)", ""))
            lines.append((f"{mode}:   of it the program's start", f"{med[('adds', f'{mode}_start_ms')]:.2f} ms",
                          "(wall share, 16 at once)", ""))
            lines.append((f"{mode}:   of it the channel and the service",
                          f"{med[('adds', f'{mode}_channel_service_ms')]:.2f} ms", "(wall share, 16 at once)", ""))
            lines.append((f"{mode}: the service's processor per hand-off",
                          f"{med[('adds', f'{mode}_service_cpu_ms')]:.2f} ms", "(its downloads included)", ""))
        if mode == "shell" and ("adds", "shell_harness_wall") in med:
            if ("adds", "channel_cpu") in med:
                # The channel row's processor is the service's alone, for the same downloads.
                kept = med[("adds", "channel_cpu")] / files * 1000
                lines.append(("shell: the service's processor above the channel row's",
                              f"{med[('adds', 'shell_service_cpu_ms')] - kept:.2f} ms",
                              f"(a program a link vs 16 kept connections: {kept:.2f} ms)", ""))
            lines.append(("shell: one at a time, the channel's round trip", f"{med[('adds', 'shell_trip_ms')]:.2f} ms",
                          f"(a hand-off {med[('adds', 'shell_hand_off_ms')]:.2f} ms)", ""))
        if ("adds", f"{mode}_each_cpu_ms") in med:
            check(f"{mode}: processor per hand-off (median)", med[("adds", f"{mode}_each_cpu_ms")], 5, " ms")
            check(f"{mode}: peak per hand-off (highest sampled)", med[("adds", f"{mode}_each_peak")], 8, " MiB")
        gaps = results.get(("adds", f"{mode}_save_gap"))
        if gaps:
            # At most once a second: the shortest gap of any run, not the median.
            shortest = min(gaps)
            lines.append((f"1,000 x 100 KB {mode} shortest gap between list saves", f"{shortest:.2f} s",
                          ">= 1 s", "ok" if shortest >= 1.0 else "MISSED"))
        check(f"1,000 x 100 KB {mode} refused", med[("adds", f"{mode}_refused")], 0, "")
    print(f"\nagainst the goals{f' (adds under a load of {load} spinning processes, the rival and the baselines under the same)' if load and 'adds' in rows else ''}:")
    for name, value, goal, verdict in lines:
        print(f"  {name:<52} {value:>12}  {goal:<24} {verdict}")


try:
    for _ in range(runs):
        if "list" in rows:
            list_row()
        if "status" in rows:
            status_row()
        if "idle" in rows:
            idle_row()
    if "adds" in rows:
        adds_row()
    report()
finally:
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(out_root, ignore_errors=True)
