#!/usr/bin/env python3
"""run_timed.py <out file> <command...>: runs the command and writes "wall user sys peak_kib" to the
out file: wall seconds from a monotonic clock (microseconds, where GNU time's %e has 10 ms steps,
too coarse for a download of a few tens of milliseconds), user and system CPU seconds and peak
resident memory of the child. Exits with the command's status."""
import os
import sys
import time

out, command = sys.argv[1], sys.argv[2:]
start = time.perf_counter()
pid = os.posix_spawnp(command[0], command, os.environ)
_, status, usage = os.wait4(pid, 0)
wall = time.perf_counter() - start
with open(out, "w") as f:
    f.write(f"{wall:.6f} {usage.ru_utime:.6f} {usage.ru_stime:.6f} {usage.ru_maxrss}\n")
sys.exit(os.waitstatus_to_exitcode(status))
