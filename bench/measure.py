"""One command measured: wall time, processor time and its own peak resident memory.

A process started from a Python one (fork or spawn) begins with the interpreter's memory counted
as its own, and the kernel keeps that high-water mark across the exec: the rusage Python reads for
a child never falls below Python's own size (about 10 MiB), so ru_maxrss of a child is no figure
for a small command. GNU time (`/usr/bin/time -f %M`) starts the command from its own small
process and reports the command's peak alone; the processor times are the rusage of GNU time
with the command it waited for (its own share is a fraction of a millisecond)."""
import os
import tempfile
import time
from dataclasses import dataclass

TIME = "/usr/bin/time"


@dataclass
class Measured:
    wall: float  # seconds
    cpu: float  # user + system seconds
    peak_kib: int  # the command's own peak resident memory
    status: int  # exit code (negative: the signal that ended it)


def command_for(args, peak_file):
    """The command line that runs `args` under GNU time, its peak written to `peak_file`."""
    return [TIME, "-q", "-f", "%M", "-o", peak_file, "--"] + list(args)


def read_peak(peak_file):
    with open(peak_file) as f:
        lines = [line.strip() for line in f if line.strip()]
    return int(lines[-1]) if lines and lines[-1].isdigit() else 0


def spawn(args, env=None, stdout=None, stderr=None):
    """Starts `args` under GNU time: (pid, peak file). stdout/stderr: open files or None."""
    handle, peak_file = tempfile.mkstemp(prefix="zd-peak-", suffix=".txt")
    os.close(handle)
    actions = []
    if stdout is not None:
        actions.append((os.POSIX_SPAWN_DUP2, stdout.fileno(), 1))
    if stderr is not None:
        actions.append((os.POSIX_SPAWN_DUP2, stderr.fileno(), 2))
    command = command_for(args, peak_file)
    pid = os.posix_spawn(command[0], command, env if env is not None else os.environ, file_actions=actions)
    return pid, peak_file


def finish(pid, peak_file, began, options=0):
    """Waits for a command from spawn(); its Measured, or None while it runs (os.WNOHANG)."""
    got, status, usage = os.wait4(pid, options)
    if got == 0:
        return None
    wall = time.perf_counter() - began
    peak = read_peak(peak_file)
    os.remove(peak_file)
    return Measured(wall, usage.ru_utime + usage.ru_stime, peak, os.waitstatus_to_exitcode(status))


def run(args, env=None, stdout=None, stderr=None):
    began = time.perf_counter()
    pid, peak_file = spawn(args, env, stdout, stderr)
    return finish(pid, peak_file, began)
