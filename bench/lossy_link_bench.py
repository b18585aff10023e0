#!/usr/bin/env python3
"""lossy_link_bench.py <zarodownload program> [runs]: one large file over a slow, lossy link, ours
(`--cli get`, 8 connections) against `aria2c -x8 -s8 -k1M`, each run in turn; prints every run, the
medians and the wall-time ratio beside its goal (<= 1.0x).

The link: two network namespaces joined by two TUN devices and this script, which carries each
packet from one device to the other. With the kernel's netem queue (`tc qdisc ... netem`) each
device delays its outgoing packets by half the delay and drops the share lost; without it this
script does the same in user space (each packet held for half the delay, each dropped at the loss
rate, both ways). nginx serves the file in one namespace, the downloaders run in the other.

  ZD_BENCH_SIZE_MIB  file size (default 1024)
  ZD_BENCH_DELAY_MS  round trip added (default 100)
  ZD_BENCH_LOSS      share of packets lost each way (default 0.01)

Needs root (namespaces, TUN devices), nginx and aria2c. Downloads go to a tmpfs (/dev/shm)."""
import fcntl
import heapq
import os
import random
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

program = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
size = int(os.environ.get("ZD_BENCH_SIZE_MIB", "1024")) * 1048576
delay = float(os.environ.get("ZD_BENCH_DELAY_MS", "100")) / 1000
loss = float(os.environ.get("ZD_BENCH_LOSS", "0.01"))
tag = str(os.getpid())
server_ns, client_ns = f"zdls{tag}", f"zdlc{tag}"
server_dev, client_dev = f"zdts{tag}"[:15], f"zdtc{tag}"[:15]
server_ip, client_ip = "10.77.0.1", "10.77.0.2"
port = 8080
mtu = 65000

TUNSETIFF = 0x400454CA
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000


def say(text):
    print(text, file=sys.stderr, flush=True)


def sh(*args, check=True):
    return subprocess.run(list(args), check=check, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def open_tun(name):
    fd = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
    os.set_blocking(fd, False)
    return fd


def kernel_netem():
    """True when a throwaway namespace takes a netem queue."""
    probe = f"zdlp{tag}"
    try:
        sh("ip", "netns", "add", probe)
        return sh("ip", "netns", "exec", probe, "tc", "qdisc", "add", "dev", "lo", "root", "netem", "delay", "1ms",
                  check=False).returncode == 0
    finally:
        sh("ip", "netns", "del", probe, check=False)


class Bridge:
    """Carries packets between the two devices; in user space it also delays and drops them."""

    def __init__(self, a, b, hold, drop):
        self.ends = {a: b, b: a}
        self.hold, self.drop = hold, drop
        self.queue = []  # (due, order, fd to write, packet)
        self.order = 0
        self.stop_r, self.stop_w = os.pipe()
        self.dropped = self.carried = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        rng = random.Random(7)
        watched = list(self.ends) + [self.stop_r]
        while True:
            now = time.monotonic()
            while self.queue and self.queue[0][0] <= now:
                _, _, fd, packet = heapq.heappop(self.queue)
                try:
                    os.write(fd, packet)
                except (BlockingIOError, OSError):
                    self.dropped += 1  # a full device queue drops, as a link would
            timeout = max(0.0, self.queue[0][0] - now) if self.queue else 0.5
            ready, _, _ = select.select(watched, [], [], timeout)
            if self.stop_r in ready:
                return
            for fd in ready:
                for _ in range(64):
                    try:
                        packet = os.read(fd, mtu + 64)
                    except BlockingIOError:
                        break
                    if self.drop and rng.random() < self.drop:
                        self.dropped += 1
                        continue
                    self.carried += 1
                    if self.hold:
                        self.order += 1
                        heapq.heappush(self.queue, (time.monotonic() + self.hold, self.order, self.ends[fd], packet))
                    else:
                        try:
                            os.write(self.ends[fd], packet)
                        except (BlockingIOError, OSError):
                            self.dropped += 1

    def close(self):
        os.write(self.stop_w, b"x")
        self.thread.join(10)


def make_link():
    netem = kernel_netem()
    fds = (open_tun(server_dev), open_tun(client_dev))
    for ns, dev, ip in ((server_ns, server_dev, server_ip), (client_ns, client_dev, client_ip)):
        sh("ip", "netns", "add", ns)
        sh("ip", "link", "set", "dev", dev, "netns", ns)
        sh("ip", "-n", ns, "link", "set", "lo", "up")
        sh("ip", "-n", ns, "addr", "add", f"{ip}/24", "dev", dev)
        sh("ip", "-n", ns, "link", "set", "dev", dev, "mtu", str(mtu), "up")
        sh("ip", "netns", "exec", ns, "ip", "link", "set", "dev", dev, "txqueuelen", "10000")
        if netem:
            sh("ip", "netns", "exec", ns, "tc", "qdisc", "add", "dev", dev, "root", "netem", "delay",
               f"{delay / 2 * 1000:.0f}ms", "loss", f"{loss * 100:g}%", "limit", "100000")
    bridge = Bridge(*fds, hold=0 if netem else delay / 2, drop=0 if netem else loss)
    say(f"link: {delay * 1000:.0f} ms round trip, {loss * 100:g}% lost each way, "
        f"{'kernel netem' if netem else 'user-space bridge (no netem in this kernel)'}")
    return bridge, fds


def drop_link(bridge, fds):
    bridge.close()
    for fd in fds:
        os.close(fd)
    for ns in (server_ns, client_ns):
        sh("ip", "netns", "del", ns, check=False)


def start_nginx(work, root):
    os.makedirs(os.path.join(work, "temp"), exist_ok=True)
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""daemon off; master_process off; worker_processes 1; pid {work}/nginx.pid;
error_log {work}/error.log warn; events {{ worker_connections 1024; }}
http {{ default_type application/octet-stream; access_log off; sendfile on;
  client_body_temp_path {work}/temp/body; proxy_temp_path {work}/temp/proxy; fastcgi_temp_path {work}/temp/fastcgi;
  uwsgi_temp_path {work}/temp/uwsgi; scgi_temp_path {work}/temp/scgi;
  server {{ listen {server_ip}:{port}; root {root}; }} }}
""")
    proc = subprocess.Popen(["ip", "netns", "exec", server_ns, "/usr/sbin/nginx", "-p", work + "/", "-c", conf])
    for _ in range(300):
        if subprocess.run(["ip", "netns", "exec", client_ns, "curl", "-s", "-o", "/dev/null", "-m", "2",
                           f"http://{server_ip}:{port}/"], check=False).returncode in (0, 22):
            return proc
        time.sleep(0.05)
    raise SystemExit("nginx did not answer over the link")


def timed(command):
    began = time.perf_counter()
    before = os.times()
    done = subprocess.run(["ip", "netns", "exec", client_ns, *command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, check=False)
    after = os.times()
    if done.returncode != 0:
        raise SystemExit(f"{command[0]} failed: {done.stderr[-400:]}")
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return time.perf_counter() - began, cpu


def same_file(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            p, q = x.read(1 << 20), y.read(1 << 20)
            if p != q:
                return False
            if not p:
                return True


def main():
    if os.geteuid() != 0 or not os.path.exists("/dev/net/tun"):
        raise SystemExit("the lossy link needs root and /dev/net/tun")
    work = tempfile.mkdtemp(prefix="zd-lossy-")
    out = tempfile.mkdtemp(prefix="zd-lossy-out-", dir="/dev/shm")
    www = os.path.join(work, "www")
    os.makedirs(www)
    served = os.path.join(www, "big.bin")
    with open(served, "wb") as f:
        left = size
        while left:
            chunk = os.urandom(min(left, 1 << 20))
            f.write(chunk)
            left -= len(chunk)
    os.environ["VORQ_DATA_DIR"] = os.path.join(work, "data")
    os.makedirs(os.environ["VORQ_DATA_DIR"])
    bridge, fds = make_link()
    nginx = None
    results = {}
    try:
        nginx = start_nginx(work, www)
        url = f"http://{server_ip}:{port}/big.bin"
        commands = {
            "ours": [program, "--cli", "get", url, "-o", out, "-c", "8"],
            "aria2c": ["aria2c", "-q", "-x8", "-s8", "-k1M", "--allow-overwrite=true", "--auto-file-renaming=false",
                       "-d", out, "-o", "big.bin", url],
        }
        for run in range(runs):
            for label, command in commands.items():
                shutil.rmtree(out)
                os.makedirs(out)
                wall, cpu = timed(command)
                if not same_file(served, os.path.join(out, "big.bin")):
                    raise SystemExit(f"{label}: the downloaded file differs")
                say(f"lossy {size >> 20} MiB {label:<7} wall {wall:8.2f} s  cpu {cpu:6.2f} s")
                results.setdefault(label, []).append(wall)
        say(f"link carried {bridge.carried} packets, dropped {bridge.dropped} in user space")
    finally:
        if nginx:
            nginx.send_signal(signal.SIGTERM)
            nginx.wait(30)
        drop_link(bridge, fds)
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(out, ignore_errors=True)
    ours, aria = statistics.median(results["ours"]), statistics.median(results["aria2c"])
    print("\nmedians:")
    print(f"  ours    wall {ours:8.2f} s   (runs: {', '.join(f'{x:.2f}' for x in results['ours'])})")
    print(f"  aria2c  wall {aria:8.2f} s   (runs: {', '.join(f'{x:.2f}' for x in results['aria2c'])})")
    ratio = ours / aria
    print("\nagainst the goals:")
    print(f"  {size >> 20} MiB, {delay * 1000:.0f} ms, {loss * 100:g}% loss: wall vs aria2c  {ratio:.2f}x  <= 1.0x  "
          f"{'ok' if ratio <= 1.0 else 'MISSED'}")


if __name__ == "__main__":
    main()
