#!/usr/bin/env python3
"""make_front_order.py <zarodownload-front> [order file]: writes the linker's ordering of the
front's functions (default: front_get.order beside this script) from two small downloads.

The front is linked with the functions a command-line `get` runs placed first and together
(programs/CMakeLists.txt): they are then a few dozen pages of its code instead of pages spread over
all of it, and a small download faults in a third as many. This lists them: it serves a 1 MiB and a
10 MB file on 127.0.0.1, downloads each with the given front (a Release build) under callgrind, and
writes every function of the front's own code that ran in either, sorted by name (their order among
themselves matters little: they are all run; sorted, the list changes only where the code does). Run
it again when the download's path changes much; names that no longer exist are passed over by the
linker, and functions missing from the list are placed after those in it, as without a list."""
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

front = os.path.abspath(sys.argv[1])
order_file = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                   "front_get.order")
if shutil.which("valgrind") is None:
    raise SystemExit("make_front_order.py needs valgrind (callgrind)")

work = tempfile.mkdtemp(prefix="zd-front-order-")
try:
    served = os.path.join(work, "www")
    os.makedirs(served)
    files = {"1m.bin": 1 << 20, "10m.bin": 10_000_000}
    for name, size in files.items():
        with open(os.path.join(served, name), "wb") as f:
            f.write(os.urandom(size))

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=served, **kwargs)

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        def handle_error(self, request, client_address):
            pass  # the download's extra connections are closed before their answers end

    server = Server(("127.0.0.1", 0), Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    names = set()
    for name in files:
        url = f"http://127.0.0.1:{server.server_address[1]}/{name}"
        out = os.path.join(work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        profile = os.path.join(work, "callgrind.out")
        # As the launcher starts it: GnuTLS's start when loaded turned off (cli/gnutls_start.h).
        env = dict(os.environ, VORQ_DATA_DIR=os.path.join(work, "data"), GNUTLS_NO_IMPLICIT_INIT="1")
        ran = subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no",
                              "--compress-pos=no", f"--callgrind-out-file={profile}", front, "--cli", "get", url,
                              "-o", out + "/"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if ran.returncode != 0 or not os.path.exists(os.path.join(out, name)):
            raise SystemExit(f"the profiled get of {name} failed:\n{ran.stderr[-2000:]}")
        in_front = False
        with open(profile) as f:
            for line in f:
                if line.startswith("ob="):
                    in_front = os.path.realpath(line[3:].strip()) == os.path.realpath(front)
                elif line.startswith("fn=") and in_front:
                    # callgrind marks a function's recursion levels with a 'n suffix
                    function = re.sub(r"'\d+$", "", line[3:].strip())
                    if not function.startswith("("):
                        names.add(function)
    server.shutdown()
    with open(order_file, "w") as f:
        f.write("# The front's functions that small command-line gets run, placed first by the linker\n"
                "# (programs/CMakeLists.txt). Written by programs/layout/make_front_order.py.\n")
        f.write("\n".join(sorted(names)) + "\n")
    print(f"{len(names)} functions written to {order_file}")
finally:
    shutil.rmtree(work, ignore_errors=True)
