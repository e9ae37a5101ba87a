#!/usr/bin/env python3
"""One PgDn on a real pseudo-terminal: DRK against a pager, in the same run.

For each program the script starts it on the same file in an 80 x 25 pseudo-terminal, waits
until its first screen is complete, then sends PgDn a number of times. For each PgDn it takes
the time from writing the key to the last byte of the screen update (the update counts as
complete once the terminal has been quiet for the settle time) and the bytes written.

Usage: bench/pgdn_terminal.py DRK_BINARY [--pages N] [--lines N]
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import tempfile
import termios
import time

PGDN = b"\x1b[6~"


def spawn(argv, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.kill(pid, signal.SIGWINCH)
    return pid, fd


def drain(fd, settle):
    """Reads until the terminal has been quiet for `settle` seconds; returns (bytes, last)."""
    total = 0
    last = time.perf_counter()
    while True:
        ready, _, _ = select.select([fd], [], [], settle)
        if not ready:
            return total, last
        try:
            data = os.read(fd, 65536)
        except OSError:
            return total, last
        if not data:
            return total, last
        total += len(data)
        last = time.perf_counter()


def measure(name, argv, quit_keys, pages, settle, env):
    pid, fd = spawn(argv, env)
    drain(fd, 0.5)  # the first screen
    latencies, sizes = [], []
    for _ in range(pages):
        start = time.perf_counter()
        os.write(fd, PGDN)
        size, last = drain(fd, settle)
        if size:
            latencies.append((last - start) * 1000.0)
            sizes.append(size)
    os.write(fd, quit_keys)
    drain(fd, 0.3)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)
    if not latencies:
        print(f"{name:>6}: no screen updates seen")
        return
    print(f"{name:>6}: PgDn to complete screen median {statistics.median(latencies):6.2f} ms"
          f" (p90 {sorted(latencies)[int(len(latencies) * 0.9) - 1]:6.2f} ms),"
          f" {statistics.median(sizes):7.0f} bytes per PgDn, {len(latencies)} pages")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("drk")
    parser.add_argument("--pages", type=int, default=60)
    parser.add_argument("--lines", type=int, default=20000)
    parser.add_argument("--settle", type=float, default=0.05)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "pages.txt")
        with open(path, "w") as out:
            for i in range(1, args.lines + 1):
                out.write(f"{i:6d}  The quick brown fox jumps over the lazy dog, again and again.\n")
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("LESS", None)
        drk_name = "/" + path.replace("/", "\\")
        print(f"file: {args.lines} lines; settle time {args.settle * 1000:.0f} ms")
        measure("DRK", [os.path.abspath(args.drk), drk_name], b"\x1b", args.pages, args.settle,
                env)
        pager = shutil.which("less")
        if pager:
            measure("less", [pager, path], b"q", args.pages, args.settle, env)
        else:
            print("  less: not installed; no comparison")


if __name__ == "__main__":
    main()
