#!/usr/bin/env python3
"""run_timed.py <out file> <command...>: runs the command and writes "wall user+sys 0 peak_kib" to
the out file: wall seconds from a monotonic clock (microseconds, where GNU time's %e has 10 ms
steps, too coarse for a download of a few tens of milliseconds), processor seconds and the
command's own peak resident memory (measure.py says why it is not this process's rusage of the
child). Exits with the command's status."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

out, command = sys.argv[1], sys.argv[2:]
measured = measure.run(command)
with open(out, "w") as f:
    f.write(f"{measured.wall:.6f} {measured.cpu:.6f} 0 {measured.peak_kib}\n")
sys.exit(measured.status)
