#!/usr/bin/env python3
"""torrent_bench.py <program> [runs]: one torrent from an aria2c seeder on 127.0.0.1, fetched in
turn by zarodownload (`torrent-get` of a magnet link that names the seeder), aria2c and
transmission-cli as leechers of the same seeder (through an opentracker on 127.0.0.1, as they take
no peer on the command line). Each run: wall time to the whole file, processor time, peak resident
memory, and for ours the peaks of anonymous and file-backed memory apart (file-backed pages are
the program's own code and any file it maps; they count as resident but are the page cache's).
Medians and ratios beside the goals (wall and processor <= 1.0x aria2c, peak memory <= 1.2x).
The peak is the kernel's high-water mark of each program's own image (VmHWM, read while it runs):
the rusage of a child of this interpreter starts at the interpreter's own size (measure.py).
Then `torrent-info` of the torrent file against `aria2c -S` (goal <= 2x in time and memory), in
alternated runs.

ZD_BENCH_TORRENT_MIB sets the size (default 1024); ZD_BENCH_TORRENT_CLIENTS picks the leechers
(default "zarodownload aria2c"; "transmission" is left out by default: Debian's transmission-cli 3.00
hears of no peer from the tracker on 127.0.0.1 and waits for ever). The files live in $TMPDIR (default /tmp); the
leechers write to a tmpfs (/dev/shm)."""
import hashlib
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

program = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
size_mib = int(os.environ.get("ZD_BENCH_TORRENT_MIB", "1024"))
clients = os.environ.get("ZD_BENCH_TORRENT_CLIENTS", "zarodownload aria2c").split()
unknown = [c for c in clients if c not in ("zarodownload", "aria2c", "transmission")]
if unknown:
    raise SystemExit(f"ZD_BENCH_TORRENT_CLIENTS: unknown leecher {unknown[0]!r} "
                     "(the leechers are zarodownload, aria2c and transmission)")
work = tempfile.mkdtemp(prefix="zd-torrent-bench-")
out_root = tempfile.mkdtemp(prefix="zd-torrent-out-", dir="/dev/shm")
results = {}  # label -> {"wall": [], "cpu": [], "peak": [], ...}
quiet_swarm = ["--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false", "--enable-peer-exchange=false"]


def say(text):
    print(text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, proc, what, deadline=120.0):
    began = time.perf_counter()
    while time.perf_counter() - began < deadline:
        if proc.poll() is not None:
            raise SystemExit(f"{what} ended before it listened")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise SystemExit(f"{what} did not listen on {port}")


def memory_of(pid):
    """(RssAnon, RssFile + RssShmem, VmHWM) in MiB of a running process, or None once it is gone
    (files on the tmpfs count as shared memory)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return (int(fields["RssAnon"].split()[0]) / 1024,
                (int(fields["RssFile"].split()[0]) + int(fields["RssShmem"].split()[0])) / 1024,
                int(fields["VmHWM"].split()[0]) / 1024)
    except (OSError, KeyError, ValueError):
        return None


def timed(label, args, done=None, env=None):
    """Runs `args` until it exits (or `done()` is true, then stops it); notes wall, processor and
    memory peaks."""
    began = time.perf_counter()
    proc = subprocess.Popen(args, stdout=open(os.path.join(work, label + ".out"), "w"), stderr=open(os.path.join(work, label + ".err"), "w"),
                            env=env)
    anon = file_backed = peak = 0.0
    while True:
        memory = memory_of(proc.pid)
        if memory:
            anon, file_backed, peak = max(anon, memory[0]), max(file_backed, memory[1]), max(peak, memory[2])
        if done is not None and (done() or time.perf_counter() - began > 900):
            wall = time.perf_counter() - began
            proc.send_signal(signal.SIGTERM)
            _, status, usage = os.wait4(proc.pid, 0)
            break
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid != 0:
            wall = time.perf_counter() - began
            break
        time.sleep(0.02)
    proc.returncode = 0  # reaped here
    if done is None and os.waitstatus_to_exitcode(status) != 0:
        with open(os.path.join(work, label + ".err")) as f:
            raise SystemExit(f"{label} failed:\n{f.read()[-3000:]}")
    cpu = usage.ru_utime + usage.ru_stime
    say(f"{label:<13} wall {wall:7.2f} s  cpu {cpu:6.2f} s  peak {peak:7.1f} MiB "
        f"(anonymous {anon:.1f}, file-backed {file_backed:.1f})")
    row = results.setdefault(label, {"wall": [], "cpu": [], "peak": [], "anon": [], "file": []})
    for key, value in (("wall", wall), ("cpu", cpu), ("peak", peak), ("anon", anon), ("file", file_backed)):
        row[key].append(value)


def same_file(a, b):
    def digest(path):
        h = hashlib.sha1()
        with open(path, "rb") as f:
            while chunk := f.read(1 << 20):
                h.update(chunk)
        return h.digest()
    return os.path.exists(b) and os.path.getsize(a) == os.path.getsize(b) and digest(a) == digest(b)


def info_rounds(torrent, rounds=11):
    """`torrent-info` of the file against `aria2c -S`, taking turns at going first."""
    home = os.path.join(work, "info-home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, VORQ_DATA_DIR=home)
    commands = {"torrent-info": [program, "--cli", "torrent-info", torrent], "aria2c -S": ["aria2c", "-S", torrent]}
    for round_number in range(rounds):
        order = list(commands) if round_number % 2 == 0 else list(reversed(commands))
        for label in order:
            with open(os.devnull, "w") as sink:
                measured = measure.run(commands[label], env=env, stdout=sink, stderr=sink)
            if measured.status != 0:
                raise SystemExit(f"{label} failed: status {measured.status}")
            row = results.setdefault(label, {"wall": [], "cpu": [], "peak": [], "anon": [], "file": []})
            for key, value in (("wall", measured.wall), ("cpu", measured.cpu), ("peak", measured.peak_kib / 1024),
                               ("anon", 0.0), ("file", 0.0)):
                row[key].append(value)
    for label in commands:
        row = results[label]
        say(f"{label:<13} wall {statistics.median(row['wall']) * 1000:7.1f} ms  cpu {statistics.median(row['cpu']) * 1000:6.1f} ms  "
            f"peak {statistics.median(row['peak']):6.1f} MiB (medians of {rounds})")


def main():
    seed_dir = os.path.join(work, "seed")
    os.makedirs(seed_dir)
    name = "payload.bin"
    source = os.path.join(seed_dir, name)
    with open(source, "wb") as f:
        for _ in range(size_mib):
            f.write(os.urandom(1 << 20))

    tracker_port = free_port()
    torrent = os.path.join(work, "payload.torrent")
    subprocess.run(["mktorrent", "-a", f"http://127.0.0.1:{tracker_port}/announce", "-l", "20", "-o", torrent, source],
                   check=True, stdout=subprocess.DEVNULL)
    shown = subprocess.run(["aria2c", "-S", torrent], check=True, capture_output=True, text=True).stdout
    info_hash = next(line.split()[-1] for line in shown.splitlines() if line.startswith("Info Hash"))

    # Debian's opentracker serves only the torrents of its whitelist.
    tracker_dir = os.path.join(work, "tracker")
    os.makedirs(tracker_dir)
    with open(os.path.join(tracker_dir, "whitelist.txt"), "w") as f:
        f.write(info_hash + "\n")
    tracker_args = ["opentracker", "-i", "127.0.0.1", "-p", str(tracker_port), "-P", str(tracker_port)]
    if os.geteuid() == 0:
        # It will not run as root: it shuts itself in its folder and drops to nobody.
        os.chmod(tracker_dir, 0o755)
        tracker_args += ["-d", tracker_dir, "-u", "nobody", "-w", "whitelist.txt"]
    else:
        tracker_args += ["-w", os.path.join(tracker_dir, "whitelist.txt")]
    tracker = subprocess.Popen(tracker_args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_listening(tracker_port, tracker, "opentracker")

    seed_port = free_port()
    seeder = subprocess.Popen(["aria2c", "-V", "--seed-ratio=0.0", *quiet_swarm, f"--listen-port={seed_port}",
                               f"--dir={seed_dir}", "--summary-interval=0", torrent],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_listening(seed_port, seeder, "the aria2c seeder", deadline=600.0)
        magnet = f"magnet:?xt=urn:btih:{info_hash}&dn={name}&x.pe=127.0.0.1:{seed_port}"
        for run in range(runs):
            say(f"run {run + 1} of {runs}")
            for label in clients:
                out = os.path.join(out_root, label)
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                target = os.path.join(out, name)
                if label == "zarodownload":
                    home = os.path.join(work, "home")
                    shutil.rmtree(home, ignore_errors=True)
                    os.makedirs(home)
                    timed(label, [program, "--cli", "torrent-get", magnet, "-o", out],
                          env=dict(os.environ, VORQ_DATA_DIR=home))
                elif label == "aria2c":
                    timed(label, ["aria2c", "--seed-time=0", *quiet_swarm, f"--listen-port={free_port()}",
                                  f"--dir={out}", "--summary-interval=0", "--file-allocation=none", torrent])
                else:
                    marker = os.path.join(work, "transmission.done")
                    script = os.path.join(work, "transmission-done.sh")
                    with open(script, "w") as f:
                        f.write(f"#!/bin/sh\ntouch {marker}\n")
                    os.chmod(script, 0o755)
                    if os.path.exists(marker):
                        os.remove(marker)
                    config = os.path.join(work, "transmission-config")
                    shutil.rmtree(config, ignore_errors=True)
                    os.makedirs(config)
                    # Its command line cannot turn off the DHT and the other ways of finding peers.
                    with open(os.path.join(config, "settings.json"), "w") as f:
                        json.dump({"dht-enabled": False, "pex-enabled": False, "lpd-enabled": False,
                                   "port-forwarding-enabled": False, "utp-enabled": False,
                                   "encryption": 1, "speed-limit-up-enabled": False,
                                   "speed-limit-down-enabled": False}, f)
                    timed(label, ["transmission-cli", "-w", out, "-g", config, "-p", str(free_port()), "-f", script,
                                  "-ep", torrent], done=lambda: os.path.exists(marker))
                if not same_file(source, target):
                    raise SystemExit(f"{label}: the downloaded file differs")
                shutil.rmtree(out, ignore_errors=True)
        info_rounds(torrent)
    finally:
        seeder.terminate()
        tracker.terminate()
        seeder.wait(30)
        tracker.wait(30)

    med = {label: {k: statistics.median(v) for k, v in row.items()} for label, row in results.items()}
    say("\nmedians:")
    for label, row in med.items():
        say(f"  {label:<13} wall {row['wall']:7.2f} s  cpu {row['cpu']:6.2f} s  peak {row['peak']:7.1f} MiB "
            f"(anonymous {row['anon']:.1f}, file-backed {row['file']:.1f})")
    say("\nagainst the goals:")
    ours = med.get("zarodownload")
    for rival in [c for c in clients if c != "zarodownload" and ours]:
        for key, goal in (("wall", 1.0), ("cpu", 1.0), ("peak", 1.2)):
            ratio = ours[key] / med[rival][key]
            say(f"  {size_mib} MiB torrent {key} vs {rival:<13} {ours[key]:7.2f} / {med[rival][key]:7.2f} = {ratio:5.2f}x  "
                f"<= {goal}x  {'ok' if ratio <= goal else 'MISSED'}")
    info, rival = med.get("torrent-info"), med.get("aria2c -S")
    if info and rival:
        for key, goal in (("wall", 2.0), ("cpu", 2.0), ("peak", 2.0)):
            ratio = info[key] / rival[key] if rival[key] > 0 else float("inf")
            say(f"  torrent-info {key} vs aria2c -S       {info[key]:7.3f} / {rival[key]:7.3f} = {ratio:5.2f}x  "
                f"<= {goal}x  {'ok' if ratio <= goal else 'MISSED'}")
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(out_root, ignore_errors=True)


main()
